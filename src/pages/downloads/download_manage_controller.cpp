/*
 * Backs the download page with a list model filled by the environment's loadTasks. start() and
 * each audio download announcement on the event bus lead to reloadDownloadTasks(), which replaces
 * the list; DownloadTask events in between only update progress. Pausing, resuming and removing go
 * to the download manager, and the row methods do not edit the list themselves.
 */
#include "pages/downloads/download_manage_controller.h"

#include "base/task.h"
#include "components/toast/toast_center.h"
#include "model/app_localizations.h"
#include "model/background_task_event.h"
#include "player/downloads/download_manager.h"

#include <QPointer>

namespace velorin {

namespace {

// Shared by the empty page and by the toasts for bulk actions that find nothing to do.
QString noTaskText()
{
    return appLocalizations().pick(QStringLiteral("No download task"), QStringLiteral("暂无下载任务"));
}

} // namespace

DownloadManageEnvironment DownloadManageEnvironment::programDefaults()
{
    DownloadManageEnvironment env;
    env.manager = [] { return &DownloadManager::instance(); };
    env.loadTasks = [] { return allDownloadTasks(); };
    env.showPlainToast = [](const QString& text) { ToastCenter::instance().showPlainToast(text); };
    env.bus = &appEventBus();
    return env;
}

DownloadManageController::DownloadManageController(QObject* parent)
    : DownloadManageController(DownloadManageEnvironment::programDefaults(), parent)
{
}

DownloadManageController::DownloadManageController(DownloadManageEnvironment environment, QObject* parent)
    : QObject(parent), m_env(std::move(environment)), m_list(this)
{
    // An environment without a bus falls back to the program's.
    EventBus& bus = m_env.bus ? *m_env.bus : appEventBus();
    // Announcements of other task types are ignored; only an audio download causes a reload.
    m_announcements = bus.on<BackgroundTaskEvent>(this, [this](const BackgroundTaskEvent& event) {
        if (event.type == BackgroundTaskType::downloadAudio)
            spawn(reloadDownloadTasks(), QStringLiteral("刷新下载列表"));
    });
    m_progress = bus.on<DownloadTask>(this, [this](const DownloadTask& task) { m_list.setProgress(task); });
}

DownloadManageController::~DownloadManageController() = default;

QString DownloadManageController::title()
{
    return appLocalizations().pick(QStringLiteral("Download Manage"), QStringLiteral("下载管理"));
}

bool DownloadManageController::anyActive() const
{
    const QList<DownloadTask>& tasks = m_list.tasks();
    // An empty list has no active task, so toggleAllText() then offers "Start All".
    return std::any_of(tasks.cbegin(), tasks.cend(), [](const DownloadTask& t) { return isActiveDownload(t.status); });
}

QString DownloadManageController::toggleAllText() const
{
    // One active task is enough: with one active and four paused, the text is "Pause All".
    return anyActive() ? appLocalizations().pick(QStringLiteral("Pause All"), QStringLiteral("全部暂停"))
                     : appLocalizations().pick(QStringLiteral("Start All"), QStringLiteral("全部开始"));
}

QString DownloadManageController::cancelAllText()
{
    return appLocalizations().pick(QStringLiteral("Cancel All"), QStringLiteral("全部取消"));
}

QString DownloadManageController::emptyText()
{
    return noTaskText();
}

QString DownloadManageController::retryText()
{
    return appLocalizations().pick(QStringLiteral("Retry"), QStringLiteral("重试"));
}

void DownloadManageController::start()
{
    spawn(reloadDownloadTasks(), QStringLiteral("加载下载列表"));
}

QCoro::Task<> DownloadManageController::reloadDownloadTasks()
{
    // The page can close while the tasks load; the pointer turns null with the controller, and no
    // member may be touched after that.
    QPointer<DownloadManageController> self(this);
    QList<DownloadTask> tasks = co_await m_env.loadTasks();
    if (!self)
        co_return;
    // Read before setTasks() replaces the rows, so the comparison at the end can tell a real
    // change and the command bar is not rebuilt for nothing.
    const bool wasActive = anyActive();
    m_list.setTasks(std::move(tasks));
    // a task that failed before the page opened, and waits for its next try, says so
    if (DownloadManager* manager = m_env.manager ? m_env.manager() : nullptr)
        for (const DownloadTask& waiting : manager->waitingRetries())
            m_list.setProgress(waiting);
    // Set before tasksChanged, which announces both loaded and empty.
    m_loaded = true;
    emit tasksChanged();
    if (anyActive() != wasActive)
        emit anyActiveChanged();
}

void DownloadManageController::toggleTask(int row) { spawn(toggleTaskAt(row), QStringLiteral("切换下载任务")); }
void DownloadManageController::deleteTask(int row) { spawn(deleteTaskAt(row), QStringLiteral("删除下载任务")); }
void DownloadManageController::toggleAll() { spawn(toggleAllTasks(), QStringLiteral("切换全部下载任务")); }
void DownloadManageController::cancelAll() { spawn(cancelAllTasks(), QStringLiteral("取消全部下载任务")); }

QCoro::Task<> DownloadManageController::toggleTaskAt(int row)
{
    // The list may have shrunk since the row was drawn, so an index outside it is ignored.
    if (row < 0 || row >= m_list.tasks().size())
        co_return;
    co_await m_env.manager()->toggleDownloadTask(m_list.tasks().at(row));
}

QCoro::Task<> DownloadManageController::deleteTaskAt(int row)
{
    if (row < 0 || row >= m_list.tasks().size())
        co_return;
    co_await m_env.manager()->deleteDownloadTask(m_list.tasks().at(row));
}

QCoro::Task<> DownloadManageController::toggleAllTasks()
{
    if (m_list.tasks().isEmpty()) {
        m_env.showPlainToast(noTaskText());
        co_return;
    }
    co_await m_env.manager()->toggleAllDownloadTasks(m_list.tasks());
}

QCoro::Task<> DownloadManageController::cancelAllTasks()
{
    // Clearing can suspend, and the page may be gone when it resumes.
    QPointer<DownloadManageController> self(this);
    // what the page shows, every server's tasks
    const bool cleared = co_await m_env.manager()->clearDownloadTasks(m_list.tasks());
    if (!self)
        co_return;
    // A false result is reported as no task to cancel, and the progress is then kept.
    if (cleared)
        m_list.clearProgress();
    else
        m_env.showPlainToast(noTaskText());
}

} // namespace velorin
