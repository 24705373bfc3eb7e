/*
 * Turns the lists of a HomeModel into card maps for QML and sends taps back to the model's rows. A
 * model comes from the page or, failing that, from the environment; its `changed` signal runs
 * rebuild(), which makes every section anew. Cards keep the order of the model's lists, so a tap
 * needs just a row name and an index to open an album or artist or to play songs. The hint about
 * copying the library depends on both the running tasks and the recently added row, so readTasks()
 * and rebuild() each compare it before and after their change.
 */
#include "home_page_controller.h"

#include "app/router/app_router.h"
#include "app/shell/shell_context.h"
#include "app/artist_navigation/artist_openers.h"
#include "app/models/running_background_tasks.h"
#include "base/task.h"
#include "components/texts/app_texts.h"
#include "pages/albums/album_navigation.h"
#include "pages/lists/play_list.h"
#include "pages/lists/song_list_controller.h"
#include "pages/lists/whole_list.h"
#include "settings/global_settings.h"

#include <algorithm>

namespace velorin {

namespace {

QString pick(const char* english, const char* chinese)
{
    // The language is asked at each call, so no text is stored. Both literals must be UTF-8.
    return AppTexts::chinese() ? QString::fromUtf8(chinese) : QString::fromUtf8(english);
}

QVariantMap card(const QString& title, const QString& subtitle, const QVariantMap& cover)
{
    return {{QStringLiteral("title"), title}, {QStringLiteral("subtitle"), subtitle}, {QStringLiteral("cover"), cover}};
}

QVariantList albumCards(const QList<AlbumRow>& albums)
{
    // One card per album, none skipped: tapCard() uses the card's index directly in the model's
    // list.
    QVariantList out;
    out.reserve(albums.size());
    for (const AlbumRow& album : albums)
        out << card(album.title, albumArtistLine(album), albumCoverRequest(album));
    return out;
}

QVariantList songCards(const QList<SongRow>& songs)
{
    QVariantList out;
    out.reserve(songs.size());
    for (const SongRow& song : songs)
        out << card(song.title, song.artists.join(u'/'), songAlbumCoverRequest(song));
    return out;
}

QVariantList dailyCells(const QList<SongRow>& songs)
{
    QVariantList out;
    // Shows at most as many cells as the full grid holds. The cells are the first songs of the
    // list, so their indexes still match dailySongs().
    const int shown = std::min<int>(int(songs.size()), HomePageController::kDailyRows * HomePageController::kDailyMaxColumns);
    for (int i = 0; i < shown; ++i) {
        const SongRow& song = songs.at(i);
        out << card(song.title, song.artists.join(u'/') + QStringLiteral(" - ") + song.album, songAlbumCoverRequest(song));
    }
    return out;
}

} // namespace

HomePageEnvironment HomePageEnvironment::programDefaults()
{
    HomePageEnvironment env;
    // The shell hands out a general object; the cast gives null if it isn't a HomeModel, and the
    // page then stays empty.
    env.model = [] { return qobject_cast<HomeModel*>(ShellContext::instance().models().home()); };
    env.albumMode = [] {
        return GlobalSettings::instance().personalization.homeSuggestionType == HomeSuggestionType::album;
    };
    env.push = [](const QString& location) { AppRouter::instance().push(location); };
    env.pushNamed = [](const QString& name) { AppRouter::instance().pushNamed(name); };
    env.play = [](SongListController& controller, int index) {
        // Returns before the coroutine is done, so the controller passed by reference has to live
        // on; playSongs() keeps it in m_playList.
        spawn(playListFrom(controller, index), QStringLiteral("播放首页歌曲"));
    };
    env.tasks = [] { return &RunningBackgroundTasks::instance(); };
    return env;
}

HomePageController::HomePageController(QObject* parent) : HomePageController(HomePageEnvironment::programDefaults(), parent)
{
}

HomePageController::HomePageController(HomePageEnvironment environment, QObject* parent)
    : QObject(parent), m_env(std::move(environment))
{
    if (RunningBackgroundTasks* tasks = m_env.tasks ? m_env.tasks() : nullptr) {
        connect(tasks, &RunningBackgroundTasks::changed, this, &HomePageController::readTasks);
        // Tasks may have started before this page existed, and the connection reports later
        // changes only.
        readTasks();
    }
    // The app-wide model until the page hands in its own (the QML side sets it after creation).
    QMetaObject::invokeMethod(this, [this] {
        // Runs from the event loop, after QML has had its chance to set a model. If the page set
        // none, or set null, the environment's model steps in. With `this` as context the call is
        // dropped when the controller is destroyed first.
        if (!m_ownModelSet && !m_model && m_env.model)
            setModelObject(m_env.model());
    }, Qt::QueuedConnection);
}

HomePageController::~HomePageController() = default;

void HomePageController::setModelObject(QObject* object)
{
    // Records that an object was handed in, even one that isn't a HomeModel; such an object leaves
    // the page without a model and also keeps the fallback away.
    m_ownModelSet = object != nullptr;
    auto* model = qobject_cast<HomeModel*>(object);
    if (model == m_model)
        return;
    // Without this the former model would go on triggering rebuilds for a page that no longer
    // shows it.
    disconnect(m_changed);
    disconnect(m_loading);
    m_model = model;
    if (m_model) {
        m_changed = connect(m_model, &HomeModel::changed, this, &HomePageController::rebuild);
        m_loading = connect(m_model, &HomeModel::loadingCountChanged, this, &HomePageController::loadingChanged);
    }
    emit modelChanged();
    emit loadingChanged();
    // The new model may have finished its loads long ago and emit nothing more, so its present
    // content is read right away.
    rebuild();
}

void HomePageController::readTasks()
{
    // Taken before m_syncRunning changes, so the signal goes out just when the combined result
    // flips.
    const bool before = copyingLibrary();
    RunningBackgroundTasks* tasks = m_env.tasks ? m_env.tasks() : nullptr;
    m_syncRunning = tasks && std::any_of(tasks->tasks().cbegin(), tasks->tasks().cend(), [](const BackgroundTaskEvent& task) {
        return task.type == BackgroundTaskType::loadingData;
    });
    if (copyingLibrary() != before)
        emit copyingLibraryChanged();
}

bool HomePageController::copyingLibrary() const
{
    // Once the recently added row has cards, a running sync no longer shows the hint.
    return m_syncRunning && m_recentAdded.isEmpty();
}

bool HomePageController::loading() const
{
    return m_model && m_model->loadingCount() > 0;
}

void HomePageController::rebuild()
{
    // Has to be read before m_recentAdded is replaced, since the result depends on that list.
    const bool copyingBefore = copyingLibrary();
    // Kept until the next rebuild and used by the tap handlers as well, so a tap goes to the kind
    // of list on display even if the setting has changed since.
    m_albumMode = m_env.albumMode && m_env.albumMode();
    if (!m_model) {
        m_recentAdded = m_recentlyPlayed = m_frequentlyPlayed = m_random = m_daily = {};
    } else {
        m_recentAdded = albumCards(m_model->recentAlbums());
        m_random = albumCards(m_model->randomAlbums());
        m_recentlyPlayed = m_albumMode ? albumCards(m_model->recentlyPlayedAlbums())
                                       : songCards(m_model->recentlyPlayedSongs());
        m_frequentlyPlayed = m_albumMode ? albumCards(m_model->mostPlayedAlbums())
                                         : songCards(m_model->oftenPlayedSongs());
        m_daily = dailyCells(m_model->dailySongs());
    }
    emit sectionsChanged();
    if (copyingLibrary() != copyingBefore)
        emit copyingLibraryChanged();
}

QString HomePageController::title() { return pick("Suggestion", "推荐"); }
QString HomePageController::refreshText() { return pick("Refresh", "刷新"); }
QString HomePageController::searchText() { return pick("Search", "搜索"); }
QString HomePageController::noDataText() { return pick("No Data", "暂无数据"); }
QString HomePageController::copyingLibraryText()
{
    return pick("Copying the library to this computer...", "正在复制资料库到本机...");
}
QString HomePageController::moreText() { return pick("more", "查看更多"); }
QString HomePageController::recentAddedHeader() { return pick("Recently Added", "最新专辑"); }
QString HomePageController::dailyHeader() { return pick("Daily Recommended", "每日推荐"); }
QString HomePageController::recentlyPlayedHeader() { return pick("Recently Played", "最近播放"); }
QString HomePageController::frequentlyPlayedHeader() { return pick("Frequently Played", "最常播放"); }
QString HomePageController::randomHeader() { return pick("Random Albums", "随机专辑"); }

int HomePageController::dailyColumns(double width)
{
    // At least one column even for zero width, which keeps the divisions by the column count below
    // valid.
    return std::clamp(int(width / kDailyColumnWidth), 1, kDailyMaxColumns);
}

double HomePageController::dailyCellWidth(double width)
{
    const int columns = dailyColumns(width);
    // Columns have one gap fewer between them than their number: three columns give up two gaps
    // and share the rest. The lower bound keeps a tiny width from giving a negative cell.
    return std::max(0.0, (width - kDailySpacing * (columns - 1)) / columns);
}

double HomePageController::dailyCellHeight(double width)
{
    const int columns = dailyColumns(width);
    if (width <= 0)
        return kDailyCellHeight;
    // The aspect ratio comes from a column without gaps and is applied to the narrower real cell,
    // so cells get slightly lower when there are gaps. If a width of 600 gave two columns with a
    // gap of 10, the cell would be 295 wide and 295/300 of kDailyCellHeight high; a single column
    // gets the full height.
    return dailyCellWidth(width) / (width / columns / kDailyCellHeight);
}

void HomePageController::refresh()
{
    // The model draws a new daily seed before its loads check the counter, so a refresh during a
    // load would change the seed without fetching anything.
    if (m_model && !loading())
        m_model->refresh();
}

void HomePageController::tapCard(const QString& row, int index)
{
    if (!m_model || index < 0)
        return;
    auto openAlbum = [this, index](const QList<AlbumRow>& albums, AlbumYearText year) {
        // The bound is checked against the model's list at the time of the tap. The played rows
        // pass a different year setting from the other two.
        if (index < albums.size() && m_env.push)
            m_env.push(albumSongsLocation(albums.at(index), year));
    };
    if (row == QLatin1String("recentAdded")) {
        openAlbum(m_model->recentAlbums(), AlbumYearText::knownOnly);
    } else if (row == QLatin1String("random")) {
        openAlbum(m_model->randomAlbums(), AlbumYearText::knownOnly);
    } else if (row == QLatin1String("recentlyPlayed")) {
        // The two played rows hold albums or songs depending on the mode: an album opens its page,
        // a song starts the row as a play list. An unknown row name falls through and does
        // nothing.
        if (m_albumMode)
            openAlbum(m_model->recentlyPlayedAlbums(), AlbumYearText::asStored);
        else
            playSongs(m_model->recentlyPlayedSongs(), HomeModel::recentlyPlayedPageInfo(), index);
    } else if (row == QLatin1String("frequentlyPlayed")) {
        if (m_albumMode)
            openAlbum(m_model->mostPlayedAlbums(), AlbumYearText::asStored);
        else
            playSongs(m_model->oftenPlayedSongs(), HomeModel::oftenPlayedPageInfo(), index);
    }
}

void HomePageController::tapCardArtist(const QString& row, int index)
{
    if (!m_model || index < 0)
        return;
    // The artist pages are opened by spawned coroutines rather than through the environment's
    // push. Album rows pass the whole album, song rows the song's id.
    auto openAlbumArtist = [index](const QList<AlbumRow>& albums) {
        if (index < albums.size())
            spawn(openAlbumArtistPage(albums.at(index)), QStringLiteral("打开专辑歌手"));
    };
    auto openSongArtist = [index](const QList<SongRow>& songs) {
        if (index < songs.size())
            spawn(openArtistPage(songs.at(index).id), QStringLiteral("打开歌手页"));
    };
    if (row == QLatin1String("recentAdded"))
        openAlbumArtist(m_model->recentAlbums());
    else if (row == QLatin1String("random"))
        openAlbumArtist(m_model->randomAlbums());
    else if (row == QLatin1String("recentlyPlayed"))
        m_albumMode ? openAlbumArtist(m_model->recentlyPlayedAlbums()) : openSongArtist(m_model->recentlyPlayedSongs());
    else if (row == QLatin1String("frequentlyPlayed"))
        m_albumMode ? openAlbumArtist(m_model->mostPlayedAlbums()) : openSongArtist(m_model->oftenPlayedSongs());
}

void HomePageController::tapDaily(int index)
{
    if (m_model)
        playSongs(m_model->dailySongs(), m_model->dailyRecommendedPageInfo(), index);
}

void HomePageController::playSongs(const QList<SongRow>& songs, const PageInfo& info, int index)
{
    if (index < 0 || index >= songs.size() || !m_env.play)
        return;
    // "suggest" is the type set by dailyRecommendedPageInfo(), so the daily list follows the
    // user's own play mode setting, while the played rows use PlayMode::all.
    const PlayMode mode = info.type == QLatin1String("suggest") ? GlobalSettings::instance().playMode.suggestSong
                                                                : PlayMode::all;
    // Kept until the next tap: the queue is built after this returns.
    if (m_playList)
        m_playList->deleteLater();
    m_playList = wholeListController(songs, info, mode, this);
    m_env.play(*m_playList, index);
}

void HomePageController::openDaily()
{
    // The page description travels inside the location as JSON, taking the title, date and daily
    // seed to the songs page.
    if (m_model && m_env.push)
        m_env.push(AppRouter::locationOf(QStringLiteral("/songs"), m_model->dailyRecommendedPageInfo().toJson()));
}

void HomePageController::openSearch()
{
    if (m_env.push)
        m_env.push(QStringLiteral("/search/"));
}

void HomePageController::openQrScanner()
{
    if (m_env.pushNamed)
        m_env.pushNamed(QStringLiteral("qrcodeScanners"));
}

} // namespace velorin
