#include "pages/songs/song_list_page_controller.h"

#include "base/logging.h"
#include "base/task.h"
#include "model/app_localizations.h"
#include "player/player_service.h"
#include "settings/global_settings.h"

namespace velorin {

SongListPageEnvironment SongListPageEnvironment::programDefaults()
{
    SongListPageEnvironment env;
    env.playModes = []() -> PlayModeSettings& { return GlobalSettings::instance().playMode; };
    env.savePlayModes = [] { GlobalSettings::instance().savePlayModeSettings(); };
    env.server = [] { return currentListServer(); };
    env.queueId = [] {
        const QueueControl* control = PlayerService::instance().queueController();
        const PlayQueue* queue = control ? control->queue() : nullptr;
        return queue ? queue->id : QString();
    };
    env.currentSongKey = [] {
        const QueueControl* control = PlayerService::instance().queueController();
        const auto item = control ? control->currentItem() : std::nullopt;
        return item ? item->id : QString();
    };
    env.play = [](SongListController& controller, std::optional<int> row) {
        spawn(playListFrom(controller, row), QStringLiteral("play song list"));
    };
    env.fetcher = fetchSongListPage;
    // The first rows are due within 100 ms of the route push; the database answers off the UI thread.
    env.firstLoadDelayMs = 0;
    return env;
}

SongListPageController::SongListPageController(QObject* parent)
    : SongListPageController(PageInfo{}, SongListPageEnvironment::programDefaults(), parent)
{
    // Follow the player: the current row and its playing mark.
    PlayerService& player = PlayerService::instance();
    m_playerItem = connect(&player, &PlayerService::currentItemChanged, this, [this] { refreshCurrentSong(); });
    m_playerPlaying = connect(&player, &PlayerService::playingChanged, this, [this](bool playing) {
        if (source())
            source()->setPlaying(playing);
    });
}

SongListPageController::SongListPageController(PageInfo pageInfo, SongListPageEnvironment environment, QObject* parent)
    : QObject(parent)
    , m_pageInfo(std::move(pageInfo))
    , m_env(std::move(environment))
{
    m_searchDebounce.setSingleShot(true);
    m_searchDebounce.setInterval(kSearchDebounceMs);
    connect(&m_searchDebounce, &QTimer::timeout, this, &SongListPageController::applyKeyword);
    if (!m_pageInfo.type.isEmpty())
        build();
}

SongListPageController::~SongListPageController() = default;

void SongListPageController::setPageInfoMap(const QVariantMap& map)
{
    const PageInfo info = PageInfo::fromMap(map);
    if (m_controller && info == m_pageInfo)
        return;
    m_pageInfo = info;
    build();
}

void SongListPageController::build()
{
    delete m_controller;
    m_controller = new SongListController(m_pageInfo, playModeForList(m_env.playModes(), m_pageInfo.type),
                                          std::nullopt, m_env.fetcher, appEventBus(), this, m_env.firstLoadDelayMs);
    SongListSource* rows = m_controller->source();
    connect(rows, &SongListSource::totalChanged, this, &SongListPageController::countChanged);
    connect(rows, &SongListSource::countChanged, this, &SongListPageController::countChanged);
    connect(rows, &SongListSource::pageSubTitleChanged, this, &SongListPageController::subTitleChanged);
    refreshCurrentSong();
    emit pageInfoChanged();
    emit playModeChanged();
    emit countChanged();
}

QString SongListPageController::pageSubTitle() const
{
    return source() ? source()->pageInfo.pageSubTitle : m_pageInfo.pageSubTitle;
}

QString SongListPageController::headerTitle(const PageInfo& pageInfo, bool scrolledAway)
{
    if (scrolledAway)
        return pageInfo.pageTitle;
    const AppLocalizations& texts = appLocalizations();
    return pageInfo.type == QLatin1String("folder") ? texts.pick(QStringLiteral("Folders"), QStringLiteral("文件夹"))
                                                    : texts.pick(QStringLiteral("Playlist"), QStringLiteral("歌单"));
}

QString SongListPageController::title() const { return headerTitle(m_pageInfo, m_headerScrolledAway); }

void SongListPageController::setScrollOffset(qreal offset)
{
    const bool away = offset >= kHeaderHeight;
    if (away != m_headerScrolledAway) {
        m_headerScrolledAway = away;
        emit headerScrolledAwayChanged();
    }
}

bool SongListPageController::shuffle() const
{
    return playModeForList(m_env.playModes(), m_pageInfo.type) == PlayMode::shuffle;
}

QString SongListPageController::playLabel() const
{
    return shuffle() ? appLocalizations().pick(QStringLiteral("Shuffle Play"), QStringLiteral("随机播放"))
                     : appLocalizations().pick(QStringLiteral("Play All"), QStringLiteral("全部播放"));
}

QString SongListPageController::playModeIconName() const
{
    return playModeIcon(playModeForList(m_env.playModes(), m_pageInfo.type));
}

QString SongListPageController::countText() const
{
    if (!source())
        return {};
    const qint64 n = m_pageInfo.type == QLatin1String("folder") ? source()->songCount() : source()->total();
    return appLocalizations().pick(QStringLiteral(" (Total ") + QString::number(n) + QLatin1Char(')'),
                                   QStringLiteral(" (共") + QString::number(n) + QStringLiteral("首)"));
}

bool SongListPageController::canLocateList() const
{
    return canLocate(m_env.queueId() == listKey(), m_env.server());
}

bool SongListPageController::canSearch() const { return canSearchList(m_env.server(), m_pageInfo.type); }
bool SongListPageController::canFilter() const { return canFilterList(m_env.server(), m_pageInfo.type); }

QString SongListPageController::searchPlaceholder()
{
    return appLocalizations().pick(QStringLiteral("Search Song/Album/Artist"), QStringLiteral("搜索歌曲/专辑/歌手"));
}
QString SongListPageController::selectAllText() { return appLocalizations().pick(QStringLiteral("Select All"), QStringLiteral("全选")); }
QString SongListPageController::finishedText() { return appLocalizations().pick(QStringLiteral("Finished"), QStringLiteral("完成")); }
QString SongListPageController::moreText() { return appLocalizations().pick(QStringLiteral("More"), QStringLiteral("更多")); }

QString SongListPageController::rowNumberText(int row) { return formatCompactCount(qint64(row) + 1); }

void SongListPageController::playAll()
{
    if (!m_controller)
        return;
    m_controller->playMode = playModeForList(m_env.playModes(), m_pageInfo.type);
    if (m_env.play)
        m_env.play(*m_controller, std::nullopt);
}

void SongListPageController::tapRow(int row)
{
    if (!m_controller)
        return;
    if (m_controller->selectMode()) {
        m_controller->toggleSelected(row);
        return;
    }
    const SongListItem* item = source()->itemAt(row);
    if (item && std::holds_alternative<FolderRow>(*item))
        return;   // a folder row opens its folder
    if (m_env.play)
        m_env.play(*m_controller, row);
}

void SongListPageController::togglePlayMode()
{
    switchPlayMode(shuffle() ? PlayMode::all : PlayMode::shuffle);
}

void SongListPageController::switchPlayMode(PlayMode mode)
{
    logInfo(QStringLiteral("播放模式切换至：PlayMode.") + enumName(mode));
    if (listKey().isEmpty())
        return;   // artist-song and genre lists keep no mode
    storePlayModeOfList(m_env.playModes(), m_pageInfo.type, mode);
    if (m_env.savePlayModes)
        m_env.savePlayModes();
    if (m_controller)
        m_controller->playMode = mode;
    emit playModeChanged();
}

int SongListPageController::locate()
{
    SongListSource* rows = source();
    if (!rows || rows->count() == 0)
        return -1;
    const bool sameList = m_env.queueId() == listKey();
    const QString current = sameList ? m_env.currentSongKey() : QString();
    if (sameList)
        logInfo(QStringLiteral("相同列表，定位到当前歌曲"));
    else
        logInfo(QStringLiteral("不同列表，定位到未播放歌曲"));
    // Only the rows held are searched: a list scrolled far keeps just the pages around the view.
    for (int row = 0; row < rows->count(); ++row) {
        const SongListItem* item = rows->itemAt(row);
        const auto* song = item ? std::get_if<SongRow>(item) : nullptr;
        if (!song)
            continue;
        if (sameList ? song->rowKey == current : song->playCount == 0)
            return row;
    }
    return rows->count() - 1;
}

void SongListPageController::setSearchText(const QString& text)
{
    m_searchText = text;
    m_searchDebounce.start();
}

void SongListPageController::applyKeyword()
{
    if (!source())
        return;
    source()->keyword = m_searchText;
    source()->reloadFirstPage();
}

void SongListPageController::refreshCurrentSong()
{
    if (!source())
        return;
    source()->setCurrentSongKey(m_env.queueId() == m_controller->sourceKey() ? m_env.currentSongKey() : QString());
    emit queueChanged();
}

} // namespace velorin
