/*
 * Finds a log file under a folder, keeps its last lines and hands them to the page as one string.
 * The search and reading run on a worker, while the coroutine stores the result and emits the
 * signals once the worker's answer is back.
 */
#include "log_viewer_controller.h"

#include "base/logging.h"
#include "base/task.h"
#include "base/worker_task.h"
#include "components/toast/toasts.h"
#include "pages/settings/settings_texts.h"

#include <QDirIterator>
#include <QFile>
#include <QPointer>
#include <QTextStream>

#include <deque>

namespace velorin {

std::optional<QString> readLatestLog(const QString& folder, int lines)
{
    if (folder.isEmpty())
        return std::nullopt;
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // No file gives nullopt, while a file that cannot be opened gives an empty string, so just the
    // first leads to the "No log file" toast.
    if (files.isEmpty())
        return std::nullopt;
    // Paths are compared as text, not by file time: of a/09.log and a/10.log, a/10.log is read.
    std::sort(files.begin(), files.end(), std::greater<>());
    QFile file(files.first());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // only the tail is kept, so a large file never sits whole in memory
    std::deque<QString> tail;
    QTextStream in(&file);
    while (!in.atEnd()) {
        tail.push_back(in.readLine());
        if (int(tail.size()) > lines)
            tail.pop_front();
    }
    return QStringList(tail.begin(), tail.end()).join(u'\n');
}

LogViewerController::LogViewerController(QObject* parent) : QObject(parent), m_folder(logsFolder()) {}

QVariantMap LogViewerController::texts()
{
    return settingsTexts({{"title", "Latest Log", "最新日志"}});
}

void LogViewerController::setFolder(const QString& folder)
{
    m_folder = folder;
    emit changed();
}

void LogViewerController::loadLatestLog()
{
    spawn(loadLatestLogTask(), QStringLiteral("读取最新日志"));
}

QCoro::Task<> LogViewerController::loadLatestLogTask()
{
    // The controller may be destroyed while the worker reads, so it is checked again after the
    // wait.
    QPointer<LogViewerController> self(this);
    const QString folder = m_folder;
    std::optional<QString> text = co_await onWorker([folder] { return readLatestLog(folder, kShownLines); });
    if (!self)
        co_return;
    if (!text) {
        showPlainToast(settingsText("No log file", "没有日志文件"));
        // Emitted on this path too, so a listener learns that loading has ended; the earlier text
        // stays.
        emit loaded();
        co_return;
    }
    m_logText = *text;
    emit changed();
    emit loaded();
}

} // namespace velorin
