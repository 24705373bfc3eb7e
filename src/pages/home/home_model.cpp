/*
 * Loads the home page's sections from the current server and keeps the latest answers for the
 * pages to read. Construction, the end of a data-loading task, a server change and a refresh all
 * lead to loadHomeSections(), which starts five independent coroutines; a suggestions event
 * reloads the daily list alone. Each request is held by a Load that raises the shared counter and
 * remembers the generation it began in. Raising the generation is how clear() and a server change
 * disown answers still on their way. A section that fails is logged and keeps its former content.
 */
#include "home_model.h"

#include "app/models/app_models.h"
#include "base/app_events.h"
#include "base/logging.h"
#include "base/task.h"
#include "components/texts/app_texts.h"
#include "lyrics/date_time_format.h"
#include "model/background_task_event.h"
#include "server/auth/crypto_text.h"
#include "server/data/data_support.h"
#include "server/data/recommendations.h"
#include "server/music_service_manager.h"
#include "settings/global_settings.h"

#include <QElapsedTimer>
#include <QPointer>

#include <algorithm>

namespace velorin {

namespace {

constexpr int kAlbumSectionSize = 20;
constexpr int kSongSectionSize = 10;
// The stored seed is the ten characters of the day, a space and this many random ones.
constexpr int kSeedRandomLength = 9;

PageInfo playedPageInfo(const QString& type)
{
    // Nothing but the type is filled in; HomePageController::playSongs() chooses the play mode by
    // it.
    PageInfo info;
    info.type = type;
    return info;
}

// The played sections hold songs that were played: the sorts put never-played songs (and
// those that only failed to load, which count no play) after them, not out of the list.
QList<SongRow> playedOnly(QList<SongRow> rows)
{
    // Filtering happens after the page was fetched and nothing is fetched to fill up: of ten rows
    // with four never played, six remain.
    rows.removeIf([](const SongRow& song) { return song.playCount < 1 || !song.lastPlayTime; });
    return rows;
}

} // namespace

// One section load: counted from its start until its answer arrived. A load whose model was
// cleared (or went) meanwhile is of an old generation: it neither stores nor counts down.
class HomeModel::Load {
public:
    explicit Load(HomeModel& model) : m_model(&model), m_generation(model.m_generation)
    {
        // The count goes up in the constructor, before the request is awaited, so
        // loadHomeSections() sees the load as running at once.
        model.setLoadingCount(model.m_loadingCount + 1);
    }
    // Covers the exits that don't call finish() themselves, such as a co_return or an exception,
    // so the counter can't stay raised.
    ~Load() { finish(); }
    // A copy would count the same load down twice.
    Load(const Load&) = delete;
    Load& operator=(const Load&) = delete;

    // The pointer is tested first because the model may be destroyed while the request runs.
    bool current() const { return m_model && m_model->m_generation == m_generation; }
    void finish()
    {
        if (m_finished)
            return;
        // Set before the counter changes, so a second call, such as the destructor's after an
        // explicit finish(), does nothing.
        m_finished = true;
        // An old load must not count down, since the counter was already set to zero when its
        // generation ended. With two old loads dropped and three new ones started the counter is
        // 3, and it stays 3 when the old ones end.
        if (current())
            m_model->setLoadingCount(std::max(0, m_model->m_loadingCount - 1));
    }

private:
    QPointer<HomeModel> m_model;
    int m_generation;
    bool m_finished = false;
};

HomeModel::Sources HomeModel::programSources()
{
    Sources sources;
    sources.currentServer = [] { return musicServiceManager().currentMusicServer(); };
    sources.albums = [](std::shared_ptr<MusicService> server, AlbumsOptions options) {
        return albumsExt(std::move(server), std::move(options));
    };
    sources.songs = [](std::shared_ptr<MusicService> server, int pageSize, SongsOptions options) {
        return songs(std::move(server), pageSize, std::move(options));
    };
    sources.recommended = [](std::shared_ptr<MusicService> server, SortType sort, qint64 maxSeconds, int count,
                             QString seed) {
        return recommendedSongs(std::move(server), sort, maxSeconds, count, std::move(seed));
    };
    sources.clock = &Clock::system();
    sources.bus = &appEventBus();
    return sources;
}

HomeModel::HomeModel(Sources sources, QObject* parent) : QObject(parent), m_sources(std::move(sources))
{
    if (!m_sources.clock)
        m_sources.clock = &Clock::system();
    EventBus& bus = m_sources.bus ? *m_sources.bus : appEventBus();
    m_tasks = bus.on<BackgroundTaskEvent>(this, [this](const BackgroundTaskEvent& e) {
        // Reacts to the end of the task, not its start. If a section load is still running then,
        // loadHomeSections() returns without doing anything.
        if (e.type == BackgroundTaskType::loadingData && !e.running)
            spawn(loadHomeSections(), QStringLiteral("加载首页"));
    });
    m_suggestions = bus.on<SuggestionsRefreshedEvent>(this, [this](const SuggestionsRefreshedEvent&) {
        spawn(loadDailyRecommendations(), QStringLiteral("加载每日推荐"));
    });
    // Another server became current: what still runs for the one before is dropped. Its
    // removal without a successor empties the model through the session watcher.
    m_serverChanged = bus.on<ServerChangedEvent>(this, [this](const ServerChangedEvent& e) {
        if (!e.hasCurrentServer)
            return;
        // The order matters: the new generation disowns the running loads, and the zeroed counter
        // lets loadHomeSections() past its check. The lists aren't emptied here; they show their
        // old content until new answers replace it.
        ++m_generation;
        setLoadingCount(0);
        spawn(loadHomeSections(), QStringLiteral("加载首页"));
    });
    spawn(loadHomeSections(), QStringLiteral("加载首页"));
}

HomeModel::~HomeModel() = default;

PageInfo HomeModel::dailyRecommendedPageInfo() const
{
    PageInfo info;
    info.type = QStringLiteral("suggest");
    info.pageTitle = AppTexts::chinese() ? QStringLiteral("每日推荐") : QStringLiteral("Daily Recommended");
    info.pageSubTitle = dailyDate();
    // The same stored seed that loadDailyRecommendations() sends with its request.
    info.id = GlobalSettings::instance().dataFetch.suggestionListId;
    return info;
}

PageInfo HomeModel::recentlyPlayedPageInfo() { return playedPageInfo(QStringLiteral("recentlyPlayed")); }
PageInfo HomeModel::oftenPlayedPageInfo() { return playedPageInfo(QStringLiteral("oftenPlayed")); }

QString HomeModel::today() const
{
    return formatDateTime(m_sources.clock->now(), QStringLiteral("yyyy-MM-dd"));
}

void HomeModel::setLoadingCount(int count)
{
    if (count == m_loadingCount)
        return;
    m_loadingCount = count;
    emit loadingCountChanged();
}

QCoro::Task<> HomeModel::loadHomeSections()
{
    // One running load is enough to refuse, including a daily reload that a suggestions event
    // started alone.
    if (!m_sources.currentServer || !m_sources.currentServer() || m_loadingCount > 0)
        co_return;
    // Each runs to its first request here, so the counter already holds all five.
    spawn(loadDailyRecommendations(), QStringLiteral("加载每日推荐"));
    spawn(loadRecentAlbums(), QStringLiteral("加载最近添加"));
    spawn(loadRecentlyPlayed(), QStringLiteral("加载最近播放"));
    spawn(loadMostPlayed(), QStringLiteral("加载最常播放"));
    spawn(loadRandomAlbums(), QStringLiteral("加载随机专辑"));
}

QCoro::Task<> HomeModel::loadDailyRecommendations()
{
    std::shared_ptr<MusicService> server = m_sources.currentServer ? m_sources.currentServer() : nullptr;
    if (!server || !m_sources.recommended)
        co_return;
    // Created after the early return, so a call without a server never touches the counter.
    Load load(*this);
    // Must come before the request, which reads the stored seed: the first load of a new day draws
    // a new one, later loads that day reuse it.
    renewDailyRecommendSeed(false);
    QElapsedTimer clock;
    clock.start();
    m_dailyDate = today();
    const GlobalSettings& settings = GlobalSettings::instance();
    std::optional<PagedResult<SongRow>> answer;
    try {
        // The setting is in minutes and the source expects seconds, so 10 becomes 600. Widening
        // before the multiplication keeps the product from overflowing an int.
        answer = co_await m_sources.recommended(server, settings.sortType.suggestSongSortType,
                                                qint64(settings.player.longAudioMinDuration) * 60,
                                                settings.dataFetch.suggestionSize, settings.dataFetch.suggestionListId);
    } catch (...) {
        logError(QStringLiteral("每日推荐加载失败：") + describeError(std::current_exception()));
    }
    // Also false when the model is gone, so no member may be used above this check.
    if (!load.current())
        co_return;
    // Counted down before storing, so listeners to `changed` no longer find this load in the
    // counter.
    load.finish();
    if (!answer)
        co_return;
    m_dailySongs = std::move(answer->items);
    logDebug(QStringLiteral("每日推荐加载完成，耗时：%1ms").arg(clock.elapsed()));
    emit changed();
}

// Gives no value when there is no server, the request failed or the load is outdated, and callers
// then keep what they have. An empty list is a real answer and replaces the old rows. The Load
// ends with this coroutine, so the counter is already lowered when the caller stores the rows.
QCoro::Task<std::optional<QList<AlbumRow>>> HomeModel::albumSection(QList<SortType> sorts, QString what)
{
    std::shared_ptr<MusicService> server = m_sources.currentServer ? m_sources.currentServer() : nullptr;
    if (!server || !m_sources.albums)
        co_return std::nullopt;
    Load load(*this);
    AlbumsOptions options;
    options.sortTypes = std::move(sorts);
    options.page = 1;
    options.pageSize = kAlbumSectionSize;
    std::optional<QList<AlbumRow>> rows;
    try {
        rows = (co_await m_sources.albums(server, options)).items;
    } catch (...) {
        logError(what + QStringLiteral("加载失败：") + describeError(std::current_exception()));
    }
    if (!load.current())
        co_return std::nullopt;
    co_return rows;
}

// The song counterpart of albumSection(), with the same meaning of a missing value.
QCoro::Task<std::optional<QList<SongRow>>> HomeModel::songSection(QList<SortType> sorts, QString what)
{
    std::shared_ptr<MusicService> server = m_sources.currentServer ? m_sources.currentServer() : nullptr;
    if (!server || !m_sources.songs)
        co_return std::nullopt;
    Load load(*this);
    SongsOptions options;
    options.sortTypes = sortList(std::move(sorts));
    std::optional<QList<SongRow>> rows;
    try {
        rows = (co_await m_sources.songs(server, kSongSectionSize, options)).items;
    } catch (...) {
        logError(what + QStringLiteral("加载失败：") + describeError(std::current_exception()));
    }
    if (!load.current())
        co_return std::nullopt;
    co_return rows;
}

QCoro::Task<> HomeModel::loadRandomAlbums()
{
    // The Load lives in albumSection(), so this coroutine needs its own guard before it writes to
    // members.
    QPointer<HomeModel> self(this);
    QElapsedTimer clock;
    clock.start();
    auto rows = co_await albumSection({SortType::random}, QStringLiteral("随机专辑"));
    if (!self || !rows)
        co_return;
    m_randomAlbums = std::move(*rows);
    logDebug(QStringLiteral("随机专辑加载完成，耗时：%1ms").arg(clock.elapsed()));
    emit changed();
}

QCoro::Task<> HomeModel::loadMostPlayed()
{
    QPointer<HomeModel> self(this);
    // Decided when the load starts, and just the list of that mode is filled; the other mode's
    // list keeps its content. Changing the setting therefore needs another load to bring the other
    // list up to date.
    if (GlobalSettings::instance().personalization.homeSuggestionType == HomeSuggestionType::album) {
        auto rows = co_await albumSection({SortType::playCountDesc}, QStringLiteral("最常播放专辑"));
        if (!self || !rows)
            co_return;
        m_mostPlayedAlbums = std::move(*rows);
    } else {
        auto rows = co_await songSection({SortType::playCountDesc}, QStringLiteral("最常播放歌曲"));
        if (!self || !rows)
            co_return;
        m_oftenPlayedSongs = playedOnly(std::move(*rows));
    }
    emit changed();
}

QCoro::Task<> HomeModel::loadRecentlyPlayed()
{
    QPointer<HomeModel> self(this);
    // The same choice between albums and songs as in loadMostPlayed(). Album rows are stored as
    // they come; songs pass through playedOnly().
    if (GlobalSettings::instance().personalization.homeSuggestionType == HomeSuggestionType::album) {
        auto rows = co_await albumSection({SortType::playTimeDesc}, QStringLiteral("最近播放专辑"));
        if (!self || !rows)
            co_return;
        m_recentlyPlayedAlbums = std::move(*rows);
    } else {
        auto rows = co_await songSection({SortType::playTimeDesc}, QStringLiteral("最近播放歌曲"));
        if (!self || !rows)
            co_return;
        m_recentlyPlayedSongs = playedOnly(std::move(*rows));
    }
    emit changed();
}

QCoro::Task<> HomeModel::loadRecentAlbums()
{
    QPointer<HomeModel> self(this);
    auto rows = co_await albumSection({SortType::addTimeDesc}, QStringLiteral("最近添加专辑"));
    if (!self || !rows)
        co_return;
    m_recentAlbums = std::move(*rows);
    emit changed();
}

void HomeModel::renewDailyRecommendSeed(bool force)
{
    const QString day = today();
    GlobalSettings& settings = GlobalSettings::instance();
    // The day at the front of the seed tells its age. An empty or older seed doesn't begin with
    // today and is replaced, while one drawn today stays until a forced renewal.
    if (!force && settings.dataFetch.suggestionListId.startsWith(day))
        return;
    settings.dataFetch.suggestionListId = day + QLatin1Char(' ') + randomAlnum(kSeedRandomLength);
    settings.saveDataFetchSettings();
}

QCoro::Task<> HomeModel::refreshHome()
{
    // Forced first, so that the daily load finds a seed of today, leaves it alone and sends the
    // new one.
    renewDailyRecommendSeed(true);
    co_await loadHomeSections();
}

void HomeModel::refresh()
{
    spawn(refreshHome(), QStringLiteral("刷新首页"));
}

void HomeModel::clear()
{
    // Raised before the lists are emptied, so an answer that arrives later can't fill them again.
    ++m_generation;
    m_dailySongs.clear();
    m_recentlyPlayedSongs.clear();
    m_oftenPlayedSongs.clear();
    m_recentAlbums = QList<AlbumRow>();
    m_recentlyPlayedAlbums = QList<AlbumRow>();
    m_mostPlayedAlbums = QList<AlbumRow>();
    m_randomAlbums = QList<AlbumRow>();
    // The disowned loads won't count down any more, so the counter is brought to zero here.
    setLoadingCount(0);
    emit changed();
}

void installHomeModel()
{
    AppModels::setProgramHomeMaker([] {
        auto model = std::make_unique<HomeModel>(HomeModel::programSources());
        // Taken before the move. Moving the unique_ptr doesn't move the model itself, so the
        // pointer in the clear callback holds as long as the slot keeps the model.
        HomeModel* home = model.get();
        return AppModels::HomeSlot{std::move(model), [home] { home->clear(); }};
    });
}

} // namespace velorin
