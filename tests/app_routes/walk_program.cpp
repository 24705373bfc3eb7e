/*
 * Runs the program inside the test process on the walk library and drives it for the tests: it
 * launches, syncs, finds pages and texts, plays a song and returns home. Launching creates the
 * program object that the page and window helpers use, so it comes first. The sync then copies the
 * database tables into m_rows, and the row lookups and the paused downloads read from that copy.
 * The waits poll a condition until it holds or a timeout passes, and most report failure by
 * returning false.
 */
#include "walk_program.h"

#include "app/router/app_router.h"
#include "app/shell/full_screen_player_flag.h"
#include "app/theme/app_theme.h"
#include "app/theme/theme_mode.h"
#include "base/event_bus.h"
#include "base/task.h"
#include "components/popup/popup_layer_controller.h"
#include "database/download_task_store.h"
#include "database/schema.h"
#include "model/background_task_event.h"
#include "pages/albums/album_navigation.h"
#include "player/downloads/download_manager.h"
#include "player/downloads/download_names.h"
#include "player/page_info.h"
#include "player/player_service.h"
#include "server/music_service_manager.h"
#include "server/plex/plex_account_endpoint.h"
#include "server/sync/library_sync.h"
#include "server/sync/library_sync_service.h"
#include "settings/global_settings.h"
#include "settings/load_settings.h"
#include "support/run_task.h"
#include "layout_runner.h"
#include "walk_library.h"

#include <QQmlContext>
#include <QtTest>

namespace velorin::test {

namespace {

// The first match wins. A missing name only logs a warning and gives an empty row, so a mistyped
// title shows up later as empty fields and not as a failure here.
template <class Row, class Key>
Row findRow(const QList<Row>& rows, Key key, const QString& wanted)
{
    for (const Row& row : rows)
        if (key(row) == wanted)
            return row;
    qWarning("the synced library has no %s", qPrintable(wanted));
    return {};
}

// The table name goes into the SQL as it is, so pass fixed names only. Without an ORDER BY, the
// order of the rows is not to be relied on.
template <class Row>
QList<Row> readRows(const QString& table)
{
    QList<Row> out;
    for (const SqlRow& row : runTask(appDatabase()->rawQuery(QStringLiteral("SELECT * FROM ") + table), 30000))
        out << Row::fromRow(row);
    return out;
}

// waitUntil with a slower look: walking a page's items every few milliseconds would take the
// time the page needs to fill itself.
template <class Pred>
bool waitGently(Pred pred, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of 0. The wait can overrun its limit by about one pause plus one look.
    while (!pred()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        processEvents(40);
    }
    return true;
}

} // namespace

SongRow WalkRows::song(const QString& title) const
{
    return findRow(songs, [](const SongRow& r) { return r.title; }, title);
}

AlbumRow WalkRows::album(const QString& title) const
{
    return findRow(albums, [](const AlbumRow& r) { return r.title; }, title);
}

ArtistRow WalkRows::artist(const QString& name) const
{
    return findRow(artists, [](const ArtistRow& r) { return r.name; }, name);
}

SongListRow WalkRows::playlist(const QString& name) const
{
    return findRow(playlists, [](const SongListRow& r) { return r.name; }, name);
}

WalkProgram::WalkProgram() = default;
WalkProgram::~WalkProgram() = default;

AppRouter& WalkProgram::router() const
{
    return AppRouter::instance();
}

// The sync is not tried when the window fails to show, so error keeps the message of the step that
// failed.
bool WalkProgram::start(bool tv, QString* error)
{
    return launch(tv, false, error) && syncLibrary(error);
}

bool WalkProgram::launch(bool tv, bool autoPlay, QString* error)
{
    // the Plex account service is the runner's fake
    setPlexAccountBaseUrl(WalkFakes::plexAccountUrl());
    // Created ahead of the program, so that it exists while the first QML is loaded.
    m_problems = std::make_unique<QmlProblems>();
    m_program = std::make_unique<ProgramInProcess>();
    // Both options are saved before the program starts, so they are in place for its start-up.
    GlobalSettings& settings = GlobalSettings::instance();
    if (tv) {
        settings.personalization.tvMode = true;
        settings.savePersonalization();
    }
    if (autoPlay) {
        // the records an earlier run left stay as they are
        runTask(loadSettings(), 30000);
        settings.player.autoPlayOnStart = true;
        settings.savePlayerSettings();
    }
    if (!m_program->start(120000)) {
        *error = QStringLiteral("the main window did not show");
        return false;
    }
    return true;
}

// The number of songs decides success, not the end of a sync. With five tracks expected, a count
// of 5 after the first wait skips the second sync, while a count of 3 starts one.
bool WalkProgram::syncLibrary(QString* error)
{
    // The program connects and syncs by itself once its window is up; a server that reports no
    // song count gets the sync a user starts from the library page.
    const int expected = int(WalkLibrary::tracks().size());
    auto songCount = [] { return runTask(appDatabase()->count(QStringLiteral("SELECT count(*) FROM song")), 30000); };
    bool ended = false;
    QObject context;
    // The handler writes to a local variable by reference. The subscription is declared after that
    // variable and so is destroyed before it.
    Subscription sync = appEventBus().on<BackgroundTaskEvent>(&context, [&ended](const BackgroundTaskEvent& e) {
        if (e.type == BackgroundTaskType::loadingData && !e.running)
            ended = true;
    });
    // The result is ignored on purpose: the program's own sync may have ended before the
    // subscription existed, and the count below settles the matter.
    waitUntil([&] { return ended; }, 60000);
    if (songCount() < expected) {
        // Without this reset, the end of the first sync would satisfy the second wait at once.
        ended = false;
        // The namespace is needed because the plain name would find this member function instead.
        spawn(velorin::syncLibrary(librarySyncService(), nullptr, true), QStringLiteral("同步音乐库"));
        if (!waitUntil([&] { return ended; }, 120000)) {
            *error = QStringLiteral("the library sync did not end");
            return false;
        }
    }
    // Counted again, since the event tells that loading ended but not that all songs arrived.
    if (songCount() < expected) {
        *error = QStringLiteral("the synced library holds %1 songs").arg(songCount());
        return false;
    }
    // Has to come before addPausedDownloads, which looks up its songs in m_rows.
    loadRows();
    if (!addPausedDownloads({QStringLiteral("Paper Boats"), QStringLiteral("Third Light")})) {
        *error = QStringLiteral("the download queue took no tasks");
        return false;
    }
    return true;
}

// Takes a snapshot: later changes in the database do not reach m_rows until this runs again.
// Without a current server the id stays empty.
void WalkProgram::loadRows()
{
    const auto client = musicServiceManager().currentMusicServer();
    m_rows.serverId = client ? client->server().id() : QString();
    m_rows.songs = readRows<SongRow>(QStringLiteral("song"));
    m_rows.albums = readRows<AlbumRow>(QStringLiteral("album"));
    m_rows.artists = readRows<ArtistRow>(QStringLiteral("artist"));
    m_rows.playlists = readRows<SongListRow>(QStringLiteral("song_list"));
}

QQuickItem* WalkProgram::currentPage() const
{
    QQuickItem* stack = m_program->driver.find(QStringLiteral("routeStack"));
    return stack ? stack->property("currentItem").value<QQuickItem*>() : nullptr;
}

// Identifies a page by the base URL of its QML context, which waitForPage compares with the
// expected source. A null item or one without a context gives an empty URL.
QUrl WalkProgram::sourceOf(const QObject* item)
{
    const QQmlContext* context = item ? qmlContext(item) : nullptr;
    return context ? context->baseUrl() : QUrl();
}

bool WalkProgram::waitForPage(const QUrl& source, int timeoutMs)
{
    // The page is fetched anew at each look, because the stack may swap it while waiting. The
    // width test keeps out a page that has no size yet.
    return waitGently([&] {
        QQuickItem* page = currentPage();
        return page && sourceOf(page) == source && page->isVisible() && page->width() > 0;
    }, timeoutMs);
}

QStringList WalkProgram::pageTexts() const
{
    return WindowDriver::visibleTexts(currentPage());
}

QQuickItem* WalkProgram::visibleText(const QString& text) const
{
    return m_program->driver.textInSight(text);
}

// A text counts when any shown string contains it, so "Morning" is met by "Morning Tide". A null
// root means the whole window, and an empty list succeeds at once.
bool WalkProgram::waitForTexts(const QStringList& texts, QQuickItem* root, int timeoutMs)
{
    return waitGently([&] {
        const QStringList shown = WindowDriver::visibleTexts(root ? root : window()->contentItem());
        return std::all_of(texts.cbegin(), texts.cend(), [&](const QString& text) {
            return std::any_of(shown.cbegin(), shown.cend(), [&](const QString& s) { return s.contains(text); });
        });
    }, timeoutMs);
}

void WalkProgram::setDark(bool dark)
{
    showThemeModeAsChosen(dark ? AppTheme::Mode::dark : AppTheme::Mode::light);
    processEvents(50);
}

// Closes what lies over the pages before unwinding the stack. The waits do not report a timeout,
// so this goes on even if a layer is still open after 10 s.
void WalkProgram::home()
{
    FullScreenPlayerFlag::instance().setOpen(false);
    // Closing the player only begins the move; the overlay is out of the way once its progress is
    // back at 0.
    if (QQuickItem* overlay = driver().find(QStringLiteral("fullScreenPlayer")))
        waitUntil([overlay] { return overlay->property("progress").toDouble() == 0.0; }, 10000);
    if (PopupLayer::instance().isVisible())
        PopupLayer::instance().hide();
    if (CardDialogLayer::instance().isVisible())
        CardDialogLayer::instance().hide();
    waitUntil([] { return !PopupLayer::instance().isVisible() && !CardDialogLayer::instance().isVisible(); }, 10000);
    // popped, not gone to: going to "/" would build the home page again
    while (router().canPop())
        router().pop();
    driver().waitForFrame();
}

bool WalkProgram::playAndPause(const AlbumRow& album, const QString& title, QString* error)
{
    router().push(albumSongsLocation(album));
    QQuickItem* row = nullptr;
    // The assignment inside the condition keeps the item from the look that succeeded, ready for
    // the click.
    if (!waitGently([&] { return (row = visibleText(title)) != nullptr; }, 30000)) {
        *error = QStringLiteral("the album's songs do not show %1; the window shows: %2")
                     .arg(title, WindowDriver::visibleTexts(window()->contentItem()).join(QStringLiteral(" | ")));
        return false;
    }
    driver().pointAndClick(row);
    PlayerService& player = PlayerService::instance();
    bool playing = false;
    // The connection ends with this object, so the lambda cannot write to the local flag after the
    // function returns.
    QObject context;
    QObject::connect(&player, &PlayerService::playingChanged, &context, [&playing](bool on) { playing = on; });
    if (!waitUntil([&] { return playing; }, 30000)) {
        *error = title + QStringLiteral(" did not start playing");
        return false;
    }
    // Playback is paused before leaving the album, so the pages visited next do not have a song
    // running on.
    runTask(player.activePlayer()->pause(), 10000);
    home();
    return true;
}

// Reads songs from m_rows, so the rows have to be loaded first. The status is set before the
// insert, so the tasks enter the table already paused.
bool WalkProgram::addPausedDownloads(const QStringList& titles)
{
    QList<DownloadTask> tasks;
    for (const QString& title : titles) {
        DownloadTask task = downloadTaskFromSong(m_rows.song(title), AudioQuality::origin, AudioFormat::origin, QDateTime::currentDateTimeUtc());
        task.status = DownloadStatus::paused;
        tasks << task;
    }
    // Fewer rows than asked for count as failure: two titles have to give 2.
    if (runTask(insertDownloadTasks(tasks), 30000) != int(tasks.size()))
        return false;
    // The rows went straight into the database, so the manager has to read its queue again to know
    // of them.
    runTask(DownloadManager::instance().refreshDownloadQueue(), 30000);
    return true;
}

} // namespace velorin::test
