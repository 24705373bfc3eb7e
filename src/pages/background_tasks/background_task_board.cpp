/*
 * Turns the app-wide list of running tasks into what the sidebar indicator and the task panel
 * show, and handles taps on both. BackgroundTaskRows decides from a list alone, without state;
 * BackgroundTaskBoard passes it the current list on every read and keeps no copy. A change in the
 * list is forwarded as the board's own signal, which makes QML read the properties again. Taps end
 * in three replaceable functions, set in the constructor, that show the panel, hide it or change
 * the route.
 */
#include "pages/background_tasks/background_task_board.h"

#include "app/models/running_background_tasks.h"
#include "app/router/app_router.h"
#include "components/popup/popup_layer_controller.h"
#include "model/app_localizations.h"
#include "model/count_texts.h"

#include <QQmlEngine>

namespace velorin {

// The switch has no default case, so a value outside the listed kinds falls through to the empty
// string at the end.
QString backgroundTaskLabel(BackgroundTaskType type)
{
    const AppLocalizations& t = appLocalizations();
    switch (type) {
    case BackgroundTaskType::connectServer: return t.pick(QStringLiteral("Connecting to the server"), QStringLiteral("正在连接服务器"));
    case BackgroundTaskType::loadHomeData: return t.pick(QStringLiteral("Loading home data..."), QStringLiteral("加载首页数据中..."));
    case BackgroundTaskType::downloadAudio: return t.pick(QStringLiteral("Audio download task"), QStringLiteral("音频下载任务"));
    case BackgroundTaskType::getServerStatus: return t.pick(QStringLiteral("Getting server status..."), QStringLiteral("获取服务器状态中..."));
    case BackgroundTaskType::loadingData: return t.pick(QStringLiteral("Loading data..."), QStringLiteral("加载数据中..."));
    case BackgroundTaskType::loadingSongList: return t.pick(QStringLiteral("Getting song list data..."), QStringLiteral("获取歌单数据中..."));
    case BackgroundTaskType::loadingFavorite: return t.pick(QStringLiteral("Getting favorite data..."), QStringLiteral("获取收藏数据中..."));
    case BackgroundTaskType::loadingAlbum: return t.pick(QStringLiteral("Getting album..."), QStringLiteral("获取专辑中..."));
    case BackgroundTaskType::loadingArtist: return t.pick(QStringLiteral("Getting artist..."), QStringLiteral("获取歌手中..."));
    case BackgroundTaskType::loadingSong: return t.pick(QStringLiteral("Getting song..."), QStringLiteral("获取歌曲中..."));
    }
    return {};
}

namespace {

// A task's own text wins over the label of its type.
QString textOrLabel(const BackgroundTaskEvent& task)
{
    return task.text.isEmpty() ? backgroundTaskLabel(task.type) : task.text;
}

} // namespace

// With album, connect and download tasks listed in that order, the backward walk skips the
// download and returns the text of the connect task.
QString BackgroundTaskRows::indicatorText(const QList<BackgroundTaskEvent>& tasks)
{
    // the list is newest first: the last of them is the task that has run longest
    for (auto task = tasks.crbegin(); task != tasks.crend(); ++task) {
        if (task->type != BackgroundTaskType::downloadAudio)
            return textOrLabel(*task);
    }
    return {};
}

// Uses the same test as indicatorText, so the indicator shows exactly when that finds a task; a
// list of downloads alone hides it.
bool BackgroundTaskRows::indicatorShown(const QList<BackgroundTaskEvent>& tasks)
{
    return std::any_of(tasks.cbegin(), tasks.cend(),
                       [](const BackgroundTaskEvent& t) { return t.type != BackgroundTaskType::downloadAudio; });
}

bool BackgroundTaskRows::opensPanel(const QList<BackgroundTaskEvent>& tasks)
{
    return std::any_of(tasks.cbegin(), tasks.cend(), [](const BackgroundTaskEvent& t) { return t.showInPanel; });
}

// A lone loadingData task stays, so the panel has a row for it. Beside one download it is dropped,
// which leaves a single row.
QList<BackgroundTaskEvent> BackgroundTaskRows::panelEntries(const QList<BackgroundTaskEvent>& tasks)
{
    if (tasks.size() < 2)
        return tasks;
    QList<BackgroundTaskEvent> rows;
    for (const BackgroundTaskEvent& task : tasks) {
        if (task.type != BackgroundTaskType::loadingData)
            rows.append(task);
    }
    return rows;
}

// For a download the task's own text is ignored: an inactive one reads as waiting whatever its
// count, an active one names the count, so 3 gives "正在下载 3 首歌曲".
QString BackgroundTaskRows::subtitle(const BackgroundTaskEvent& task)
{
    if (task.type != BackgroundTaskType::downloadAudio)
        return textOrLabel(task);
    const AppLocalizations& t = appLocalizations();
    if (!task.active)
        return t.pick(QStringLiteral("Not started downloading"), QStringLiteral("等待下载"));
    return t.pick(QStringLiteral("Downloading ") + englishCount(task.count, QStringLiteral("song"), QStringLiteral("songs")),
                  QStringLiteral("正在下载 %1 首歌曲").arg(task.count));
}

// The board holds a reference to the task list, so the list must outlive it.
BackgroundTaskBoard::BackgroundTaskBoard(RunningBackgroundTasks& tasks, QObject* parent)
    : QObject(parent), m_tasks(tasks)
{
    connect(&m_tasks, &RunningBackgroundTasks::changed, this, &BackgroundTaskBoard::changed);
    showPanel = [] { PopupLayer::instance().show(QStringLiteral("BackgroundTaskPanel")); };
    hidePanel = [] { PopupLayer::instance().hide(); };
    goTo = [](const QString& route) { AppRouter::instance().go(route); };
}

// Created at the first call and never deleted, so the reference stays valid until the process
// ends.
BackgroundTaskBoard& BackgroundTaskBoard::instance()
{
    static auto* board = new BackgroundTaskBoard(RunningBackgroundTasks::instance());
    return *board;
}

BackgroundTaskBoard* BackgroundTaskBoard::create(QQmlEngine*, QJSEngine*)
{
    BackgroundTaskBoard* board = &instance();
    // QML would otherwise take ownership of the singleton and delete it with the engine, while C++
    // callers still share this instance.
    QQmlEngine::setObjectOwnership(board, QQmlEngine::CppOwnership);
    return board;
}

bool BackgroundTaskBoard::indicatorShown() const { return BackgroundTaskRows::indicatorShown(m_tasks.tasks()); }
QString BackgroundTaskBoard::indicatorText() const { return BackgroundTaskRows::indicatorText(m_tasks.tasks()); }

QString BackgroundTaskBoard::panelTitle()
{
    return appLocalizations().pick(QStringLiteral("Background Task"), QStringLiteral("后台任务"));
}

QVariantList BackgroundTaskBoard::rows() const
{
    QVariantList rows;
    const QList<BackgroundTaskEvent> entries = BackgroundTaskRows::panelEntries(m_tasks.tasks());
    const QString task = appLocalizations().pick(QStringLiteral("Task "), QStringLiteral("任务 "));
    for (int i = 0; i < entries.size(); ++i) {
        const BackgroundTaskEvent& e = entries.at(i);
        // Numbers follow the position after filtering, so they run from 1 without gaps, and a
        // task's number can change when another one ends.
        rows.append(QVariantMap{{QStringLiteral("title"), task + QString::number(i + 1)},
                                {QStringLiteral("subtitle"), BackgroundTaskRows::subtitle(e)},
                                {QStringLiteral("active"), e.active},
                                {QStringLiteral("route"), e.route}});
    }
    return rows;
}

// Asks the unfiltered list, so a task that panelEntries leaves out can still open the panel.
// Returns false when nothing was shown.
bool BackgroundTaskBoard::tapIndicator()
{
    if (m_tasks.tasks().isEmpty() || !BackgroundTaskRows::opensPanel(m_tasks.tasks()))
        return false;
    showPanel();
    return true;
}

bool BackgroundTaskBoard::openRow(int row)
{
    // Filtered the same way as in rows(), so the index QML passes means the same entry as long as
    // the list has not changed since. An index out of range or an entry without a route leaves the
    // panel open.
    const QList<BackgroundTaskEvent> entries = BackgroundTaskRows::panelEntries(m_tasks.tasks());
    if (row < 0 || row >= entries.size() || entries.at(row).route.isEmpty())
        return false;
    hidePanel();
    goTo(QStringLiteral("/downloads"));
    return true;
}

} // namespace velorin
