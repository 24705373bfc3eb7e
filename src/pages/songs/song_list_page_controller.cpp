/*
 * Drives the page of one song list. The page info selects the list, build() makes a
 * SongListController for it, and that controller's source holds the rows that titles, counts,
 * cover and menus are read from. A new keyword or filter is written to the source and a new sort
 * order to the settings, after which the first page is loaded again. Play mode and sort order are
 * kept in the settings by list type, not by single list. Player signals and library events keep
 * the current row and a playlist's name in step, and longer runs check that the page still exists
 * before touching it.
 */
#include "pages/songs/song_list_page_controller.h"

#include "app/song_actions/run_server_action.h"
#include "base/app_events.h"
#include "base/exception_text.h"
#include "base/logging.h"
#include "base/network_state.h"
#include "base/task.h"
#include "components/rows/song_tiles.h"
#include "model/app_localizations.h"
#include "pages/albums/album_navigation.h"
#include "player/player_service.h"
#include "player/queue/library_item_changed_event.h"
#include "server/data/album_data.h"
#include "server/music_service_manager.h"
#include "server/sync/sync_events.h"
#include "settings/global_settings.h"
#include "pages/downloads/download_settings_controller.h"
#include "components/toast/toast_center.h"
#include "base/task.h"

#include <QDate>
#include <QPointer>

namespace velorin {

// Services are looked up inside the functions, at call time, so the page follows a change of
// server or queue without being rebuilt.
SongListPageEnvironment SongListPageEnvironment::programDefaults()
{
    SongListPageEnvironment env;
    // Returned by reference on purpose: switchPlayMode changes the settings in place, and
    // savePlayModes then stores them.
    env.playModes = []() -> PlayModeSettings& { return GlobalSettings::instance().playMode; };
    env.savePlayModes = [] { GlobalSettings::instance().savePlayModeSettings(); };
    env.server = [] { return currentListServer(); };
    env.queueId = [] {
        const QueueControl* control = PlayerService::instance().queueController();
        // Either pointer can be null before anything was played; the id is then empty.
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
    env.sortTypes = []() -> SortTypeSettings& { return GlobalSettings::instance().sortType; };
    env.saveSortTypes = [] { GlobalSettings::instance().saveSortTypeSettings(); };
    env.currentYear = [] { return QDate::currentDate().year(); };
    env.tileContext = [] { return SongTiles::contextFromMap({}); };
    env.albumDetail = [](QString albumId, bool force) -> QCoro::Task<std::optional<AlbumRow>> {
        const std::shared_ptr<MusicService> server = musicServiceManager().currentMusicServer();
        if (!server)
            co_return std::nullopt;
        co_return co_await albumDetailExt(server, albumId, force);
    };
    env.starAlbum = [](QString albumItemId, bool star) -> QCoro::Task<bool> {
        const std::shared_ptr<MusicService> server = musicServiceManager().currentMusicServer();
        if (!server)
            co_return false;
        StarTarget target;
        target.albumId = albumItemId;
        // Only the album id of the target is filled in, so the call concerns the album and not a
        // song. Without a server the answer is false, like a refusal.
        co_return star ? co_await server->star(target) : co_await server->unstar(target);
    };
    env.rateAlbum = [](QString albumItemId, int rating) -> QCoro::Task<bool> {
        const std::shared_ptr<MusicService> server = musicServiceManager().currentMusicServer();
        if (!server)
            co_return false;
        // setRating has no result of its own, and runServerAction supplies the bool. The captured
        // shared pointer keeps this server alive during the call, even if another one becomes
        // current.
        co_return co_await runServerAction([server, albumItemId, rating]() -> QCoro::Task<> {
            RatingTarget target;
            target.albumId = albumItemId;
            co_await server->setRating(rating, target);
        });
    };
    // The first rows are due within 100 ms of the route push; the database answers off the UI thread.
    env.firstLoadDelayMs = 0;
    return env;
}

// The constructor QML uses. It starts with an empty page info, so nothing is built until
// setPageInfoMap is called. Only this constructor connects to the player; a page made with its own
// environment does not follow it.
SongListPageController::SongListPageController(QObject* parent)
    : SongListPageController(PageInfo{}, SongListPageEnvironment::programDefaults(), parent)
{
    // Follow the player: the current row and its playing mark.
    PlayerService& player = PlayerService::instance();
    m_playerItem = connect(&player, &PlayerService::currentItemChanged, this, [this] { refreshCurrentSong(); });
    m_playerPlaying = connect(&player, &PlayerService::playingChanged, this, [this](bool playing) {
        // The player can signal before the first build, when there is no source yet.
        if (source())
            source()->setPlaying(playing);
    });
    // The tile context is a snapshot handed to the rows, so it has to be handed over again when
    // offline mode changes.
    connect(&NetworkState::instance(), &NetworkState::offlineModeChanged, this, [this] {
        if (source() && m_env.tileContext)
            source()->setTileContext(m_env.tileContext());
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
    // Lets the title follow when the playlist is renamed somewhere else.
    m_playlistChanged = appEventBus().on<PlaylistChangedEvent>(this, [this](const PlaylistChangedEvent& e) {
        followPlaylist(e.playlist);
    });
    // An empty type means that no page has been chosen yet.
    if (!m_pageInfo.type.isEmpty())
        build();
}

SongListPageController::~SongListPageController() = default;

void SongListPageController::setPageInfoMap(const QVariantMap& map)
{
    const PageInfo info = PageInfo::fromMap(map);
    // Receiving the same page again keeps the rows, filter and keyword already there. The first
    // call builds in any case, because there is no controller yet.
    if (m_controller && info == m_pageInfo)
        return;
    m_pageInfo = info;
    build();
}

// Starts over for the current page info. The old controller goes together with its source, and
// with it the filter and keyword, and the new one begins with the play mode stored for this list
// type.
void SongListPageController::build()
{
    delete m_controller;
    m_controller = new SongListController(m_pageInfo, playModeForList(m_env.playModes(), m_pageInfo.type),
                                          std::nullopt, m_env.fetcher, appEventBus(), this, m_env.firstLoadDelayMs);
    SongListSource* rows = m_controller->source();
    // The scroll bar spans the whole list, not only the pages read so far.
    rows->setExtentIsTotal(true);
    // The new source knows nothing of the old one's context, so it is set again here.
    if (m_env.tileContext)
        rows->setTileContext(m_env.tileContext());
    // The two signals lead to the same one, since the count text can change with the total as well
    // as with the rows.
    connect(rows, &SongListSource::totalChanged, this, &SongListPageController::countChanged);
    connect(rows, &SongListSource::countChanged, this, &SongListPageController::countChanged);
    connect(rows, &SongListSource::pageSubTitleChanged, this, &SongListPageController::subTitleChanged);
    // Has to come after the controller is made, because it compares the queue with the new list's
    // key.
    refreshCurrentSong();
    // Dropped at once, so the rating of the previous album is not shown while the new one loads.
    m_album.reset();
    if (m_pageInfo.type == QLatin1String("album"))
        spawn(loadAlbum(false), QStringLiteral("album of the song list"));
    // Announced last, when the new state is complete; a binding that reads back now sees the new
    // list.
    emit pageInfoChanged();
    emit pageTitleChanged();
    emit titleChanged();
    emit playModeChanged();
    emit countChanged();
    emit filterChanged();
    emit albumChanged();
}

// Takes the cover of the first song from the top. A row that is not held ends the search, so a gap
// is not jumped over.
QVariantMap SongListPageController::headerCover() const
{
    const SongListSource* rows = source();
    for (int row = 0; rows && row < rows->count(); ++row) {
        const SongListItem* item = rows->itemAt(row);
        if (!item)
            break;
        const SongRow* song = std::get_if<SongRow>(item);
        if (!song)
            continue;   // sub-folders come first in a folder list
        return songAlbumCoverRequest(*song);
    }
    return {};
}

QString SongListPageController::pageSubTitle() const
{
    // The source has a page info of its own whose subtitle can change later; the page's copy
    // serves until there is a source.
    return source() ? source()->pageInfo.pageSubTitle : m_pageInfo.pageSubTitle;
}

// While the header is in view the bar shows a general word, since the header already shows the
// name; scrolled away, it shows the name. Every type except "folder" gets the playlist word,
// albums included.
QString SongListPageController::headerTitle(const PageInfo& pageInfo, bool scrolledAway)
{
    if (scrolledAway)
        return pageInfo.pageTitle;
    const AppLocalizations& texts = appLocalizations();
    return pageInfo.type == QLatin1String("folder") ? texts.pick(QStringLiteral("Folders"), QStringLiteral("文件夹"))
                                                    : texts.pick(QStringLiteral("Playlist"), QStringLiteral("歌单"));
}

QString SongListPageController::title() const { return headerTitle(m_pageInfo, m_headerScrolledAway); }

void SongListPageController::setHeaderHeight(qreal height)
{
    // Heights of zero or less are ignored: they would make offset 0 count as scrolled away.
    if (height <= 0 || qFuzzyCompare(height, m_headerHeight))
        return;
    m_headerHeight = height;
    emit headerHeightChanged();
    // The limit has moved, so the last offset is judged again without waiting for the next scroll.
    setScrollOffset(m_scrollOffset);
}

void SongListPageController::setScrollOffset(qreal offset)
{
    m_scrollOffset = offset;
    // With a height of 200, offset 199 still shows the header and 200 does not. Signals go out
    // when this answer flips, not on each scroll step.
    const bool away = offset >= m_headerHeight;
    if (away != m_headerScrolledAway) {
        m_headerScrolledAway = away;
        emit headerScrolledAwayChanged();
        emit titleChanged();
    }
}

// Changes the name in place and does not build again, so the rows and the scroll position stay.
// Other list types, other ids, empty names and unchanged names are passed over.
void SongListPageController::followPlaylist(const SongListRow& playlist)
{
    if (m_pageInfo.type != QLatin1String("song_list") || playlist.itemId != m_pageInfo.id
        || playlist.name.isEmpty() || playlist.name == m_pageInfo.pageTitle)
        return;
    m_pageInfo.pageTitle = playlist.name;
    emit pageTitleChanged();
    emit titleChanged();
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
    // A folder list also holds sub-folder rows, so the songs are counted separately there.
    const qint64 n = m_pageInfo.type == QLatin1String("folder") ? source()->songCount() : source()->total();
    return appLocalizations().pick(QStringLiteral(" (Total ") + QString::number(n) + QLatin1Char(')'),
                                   QStringLiteral(" (共") + QString::number(n) + QStringLiteral("首)"));
}

bool SongListPageController::canLocateList() const
{
    // Whether locating makes sense depends on the queue playing this very list and on the server.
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
QString SongListPageController::multiSelectText() { return appLocalizations().pick(QStringLiteral("Multi Select"), QStringLiteral("多选")); }
QString SongListPageController::songsText() { return appLocalizations().pick(QStringLiteral("Songs"), QStringLiteral("歌曲")); }
QString SongListPageController::moreText() { return appLocalizations().pick(QStringLiteral("More"), QStringLiteral("更多")); }


void SongListPageController::playAll()
{
    if (!m_controller)
        return;
    // Read again from the settings, because another list of the same type may have changed the
    // mode since this one was built.
    m_controller->playMode = playModeForList(m_env.playModes(), m_pageInfo.type);
    // No row is given, so the start is left to the play mode.
    if (m_env.play)
        m_env.play(*m_controller, std::nullopt);
}

void SongListPageController::tapRow(int row, int modifiers)
{
    if (!m_controller)
        return;
    // Selection comes first: when it takes the tap, nothing is played.
    if (m_controller->selectRow(row, modifiers))
        return;
    const SongListItem* item = source()->itemAt(row);
    // A row that is not held gives null; it is no known folder and is played by its index.
    if (item && std::holds_alternative<FolderRow>(*item))
        return;   // a folder row opens its folder
    if (m_env.play)
        m_env.play(*m_controller, row);
}

void SongListPageController::togglePlayMode()
{
    // The button knows two states. Any mode other than shuffle leads to shuffle, and shuffle leads
    // back to all.
    switchPlayMode(shuffle() ? PlayMode::all : PlayMode::shuffle);
}

// The settings are changed before playModeChanged is emitted, because shuffle(), playLabel() and
// playModeIconName() read the mode from there and not from the controller.
void SongListPageController::switchPlayMode(PlayMode mode)
{
    logInfo(QStringLiteral("播放模式切换至：PlayMode.") + enumName(mode));
    if (!storePlayModeOfList(m_env.playModes(), m_pageInfo.type, mode))
        return;   // genre lists keep no mode
    if (m_env.savePlayModes)
        m_env.savePlayModes();
    if (m_controller)
        m_controller->playMode = mode;
    emit playModeChanged();
}

// Gives the row to scroll to. If the queue plays this list, that is the current song; otherwise it
// is the first song with a play count of zero. An empty list gives -1.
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
    // Nothing matched among the rows held, so the view goes to the last one.
    return rows->count() - 1;
}

void SongListPageController::setSearchText(const QString& text)
{
    m_searchText = text;
    // Starting a running timer begins its interval anew, so fast typing leads to one search with
    // the last text and not one per letter.
    m_searchDebounce.start();
}

void SongListPageController::applyKeyword()
{
    if (!source())
        return;
    // Set before the reload, so that the first page is fetched with the new keyword.
    source()->keyword = m_searchText;
    source()->reloadFirstPage();
}

void SongListPageController::refreshCurrentSong()
{
    if (!source())
        return;
    // When the queue plays another list the key is cleared. Otherwise a song that is in both lists
    // would be marked here too.
    source()->setCurrentSongKey(m_env.queueId() == m_controller->sourceKey() ? m_env.currentSongKey() : QString());
    // Sent even if the key stayed the same, since canLocateList() depends on the queue as well.
    emit queueChanged();
}

// ---- filter and sort ----

bool SongListPageController::filterActive() const { return source() && source()->filter.has_value(); }

// The action travels to QML as a number and comes back through chooseFilterMenu, or through
// filterPicker for entries marked `picker`, which open a second menu and do not filter directly.
QVariantList SongListPageController::filterMenu() const
{
    QVariantList items;
    for (const FilterMenuItem& item : filterMenuItems(m_env.server(), m_pageInfo.type, source() ? source()->filter : std::nullopt)) {
        const bool picker = item.action == FilterMenuAction::ratingPicker || item.action == FilterMenuAction::decadePicker
                         || item.action == FilterMenuAction::fileTypePicker;
        items << QVariantMap{{QStringLiteral("label"), item.label},
                             {QStringLiteral("enabled"), item.enabled},
                             {QStringLiteral("action"), int(item.action)},
                             {QStringLiteral("picker"), picker}};
    }
    return items;
}

void SongListPageController::chooseFilterMenu(int action)
{
    switch (FilterMenuAction(action)) {
    case FilterMenuAction::favorite: applyFilter(FilterItem{FilterType::favorite, true}); break;
    case FilterMenuAction::multipleVersions: applyFilter(FilterItem{FilterType::multipleVersions, true}); break;
    case FilterMenuAction::clear: applyFilter(std::nullopt); break;
    default: break;   // the pickers choose their filter
    }
}

namespace {

// Common form of the filter and sort pickers. The value is there for the controller, which reads
// it back by index after a choice.
QVariantMap pickerMap(const QString& title, const QList<FilterOption>& options)
{
    QVariantList list;
    for (const FilterOption& option : options)
        list << QVariantMap{{QStringLiteral("label"), option.label},
                            {QStringLiteral("mark"), option.ticked ? QStringLiteral("check") : QString()},
                            {QStringLiteral("value"), option.value}};
    return {{QStringLiteral("title"), title}, {QStringLiteral("options"), list}};
}

} // namespace

QVariantMap SongListPageController::filterPicker(int action) const
{
    // The active filter is passed on so that its option gets the tick.
    const std::optional<FilterItem> active = source() ? source()->filter : std::nullopt;
    const AppLocalizations& texts = appLocalizations();
    switch (FilterMenuAction(action)) {
    case FilterMenuAction::ratingPicker:
        return pickerMap(texts.pick(QStringLiteral("Filter by Rating"), QStringLiteral("按评分筛选")), ratingOptions(active));
    case FilterMenuAction::decadePicker:
        return pickerMap(texts.pick(QStringLiteral("Filter by Decade"), QStringLiteral("按年代筛选")),
                         decadeOptions(m_env.currentYear ? m_env.currentYear() : QDate::currentDate().year(), active));
    case FilterMenuAction::fileTypePicker:
        return pickerMap(texts.pick(QStringLiteral("Filter by File Type"), QStringLiteral("按文件类型筛选")),
                         fileTypeOptions(active));
    // Actions without a picker give an empty map, which choosePickerOption then treats as having
    // no options.
    default: return {};
    }
}

void SongListPageController::choosePickerOption(int action, int index)
{
    // Builds the same options again and checks the index against them, so QML hands back just a
    // position. The order therefore has to be the same on both calls.
    const QVariantList options = filterPicker(action).value(QStringLiteral("options")).toList();
    if (index < 0 || index >= options.size())
        return;
    const QVariant value = options.at(index).toMap().value(QStringLiteral("value"));
    switch (FilterMenuAction(action)) {
    // A rating is identified by its position in the list, the other two by the value of the
    // option.
    case FilterMenuAction::ratingPicker: applyFilter(ratingFilter(index)); break;
    case FilterMenuAction::decadePicker: applyFilter(decadeFilter(value.toInt())); break;
    case FilterMenuAction::fileTypePicker: applyFilter(fileTypeFilter(value.toString())); break;
    default: break;
    }
}

// An empty optional removes the filter. The reload begins at the first page because row numbers of
// the unfiltered list mean nothing in the new one.
void SongListPageController::applyFilter(std::optional<FilterItem> filter)
{
    if (!source())
        return;
    source()->filter = std::move(filter);   // the keyword stays
    source()->reloadFirstPage();
    emit filterChanged();
}

void SongListPageController::downloadAll()
{
    spawn(downloadAllSongs(), QStringLiteral("下载全部"));
}

// Reads the whole list, not just the rows held. No value means there is no list at all; an empty
// list means it had no songs or nothing came back. Folder rows are left out.
QCoro::Task<std::optional<QList<SongRow>>> SongListPageController::wholeListSongs()
{
    if (!source())
        co_return std::nullopt;
    ToastCenter::instance().showLoading();
    std::optional<SongPage> all;
    try {
        all = co_await source()->fetchAll(0, false);
    } catch (...) {
        // The loading sign has to go on this path too, or it would stay on screen after an error.
        // The exception then passes on to the caller.
        ToastCenter::instance().hideLoading();
        throw;
    }
    ToastCenter::instance().hideLoading();
    // From here on only local values are used, so it does not matter if the page was closed during
    // the wait.
    QList<SongRow> songs;
    if (all) {
        for (const SongListItem& item : all->result.items) {
            if (const SongRow* song = std::get_if<SongRow>(&item))
                songs.append(*song);
        }
    }
    co_return songs;
}

QCoro::Task<> SongListPageController::downloadAllSongs()
{
    const std::optional<QList<SongRow>> whole = co_await wholeListSongs();
    if (!whole)
        co_return;
    QList<SongRow> songs = *whole;
    // An empty list is answered with a toast, as a settings panel without songs would have nothing
    // to download.
    if (songs.isEmpty()) {
        ToastCenter::instance().showSuccess(appLocalizations().pick(QStringLiteral("Added 0 songs to the download queue"),
                                                                    QStringLiteral("共添加 0 首歌曲到下载队列")));
        co_return;
    }
    showDownloadSettingsPanel(std::move(songs));
}

QVariantMap SongListPageController::sortPicker() const
{
    const std::optional<ListServer> server = m_env.server();
    // The choice of sort orders depends on the server kind, which is left empty without a server.
    const std::optional<MusicServerType> kind = server ? std::optional(server->kind) : std::nullopt;
    return pickerMap(sortPickerTitle(), sortOptions(kind, m_pageInfo.type, currentSort()));
}

std::optional<SortType> SongListPageController::currentSort() const
{
    return m_env.sortTypes ? currentSortOfList(m_env.sortTypes(), m_pageInfo.type) : std::nullopt;
}

void SongListPageController::chooseSort(int index)
{
    // As with the filters, the index is checked against freshly built options.
    const QVariantList options = sortPicker().value(QStringLiteral("options")).toList();
    if (index < 0 || index >= options.size())
        return;
    const auto sort = enumFromIndex<SortType>(options.at(index).toMap().value(QStringLiteral("value")).toLongLong());
    // Choosing the order that is already ticked would only load the same rows again.
    if (sort == currentSort())
        return;
    // Saved only if the list type took the order. The chain stops at the first false, so a failed
    // store skips the save.
    if (m_env.sortTypes && storeSortOfList(m_env.sortTypes(), m_pageInfo.type, sort) && m_env.saveSortTypes)
        m_env.saveSortTypes();
    if (source())
        source()->reloadFirstPage();
}

// ---- album rating ----

int SongListPageController::ratingScaleOfServer() const
{
    const std::optional<ListServer> server = m_env.server();
    // Without a server the scale is 5, so whole stars are shown.
    return server ? int(ratingScale(enumName(server->kind))) : 5;
}

bool SongListPageController::showRating() const
{
    const std::optional<ListServer> server = m_env.server();
    // The album's details must have arrived too, since the stars are read from them.
    return m_album && server
        && (server->kind == MusicServerType::subsonic || server->kind == MusicServerType::navidrome
            || server->kind == MusicServerType::plex);
}

double SongListPageController::ratingStars() const
{
    if (!m_album)
        return 0;
    // On the scale of 10 a rating of 8 shows as 4 stars.
    return ratingScaleOfServer() == 10 ? m_album->rating / 2 : m_album->rating;
}

bool SongListPageController::halfStars() const { return ratingScaleOfServer() == 10; }

void SongListPageController::rateAlbum(double stars) { spawn(rateAlbumTask(stars), QStringLiteral("album rating")); }

// Shows the rating at once, sends it, reads the album back and tells the rest of the program. If
// the server refuses, the old rating returns. m_busy turns away a second rating meanwhile.
QCoro::Task<> SongListPageController::rateAlbumTask(double stars)
{
    if (!m_album || !m_env.server() || m_busy || !m_env.rateAlbum)
        co_return;
    QPointer<SongListPageController> self(this);
    // The reverse of ratingStars(): 3.5 stars give 7 on the scale of 10, and 3 on the scale of 5,
    // where the fraction is cut off.
    const int value = int(ratingScaleOfServer() == 10 ? stars * 2 : stars);
    const double before = m_album->rating;
    const QString albumId = m_album->id;
    m_busy = true;
    m_album->rating = value;
    emit albumChanged();

    bool done = false;
    std::optional<AlbumRow> fresh;
    std::exception_ptr failure;
    try {
        done = co_await m_env.rateAlbum(albumId, value);
        // m_env belongs to the page, so `self` is tested before it is used for the second call.
        // Since `done` is already set, an error while reading back does not undo a rating the
        // server took.
        if (done && self && m_env.albumDetail)
            fresh = co_await m_env.albumDetail(albumId, true);
    } catch (...) {
        // Kept for later, so that success and failure go through the same test of `self` below.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        logError(QStringLiteral("评分失败：") + exceptionText(failure));
    m_busy = false;
    // Without a fresh row the code goes on below, where an accepted rating stays on show and no
    // event is fired.
    if (done && fresh) {
        m_album = fresh;
        emit albumChanged();
        LibraryItemChangedEvent changed;
        changed.album = *fresh;
        // Other views that hold this album learn of the new rating through the event.
        appEventBus().fire(std::move(changed));
        co_return;
    }
    // A refused rating must not look taken.
    if (m_album && !done)
        m_album->rating = before;
    emit albumChanged();
}

QCoro::Task<> SongListPageController::loadAlbum(bool force)
{
    if (!m_env.albumDetail || m_pageInfo.id.isEmpty())
        co_return;
    QPointer<SongListPageController> self(this);
    // Numbers the loads. If album A was request 1 and B became request 2, a late answer for A
    // finds 2 in the member and is dropped.
    const quint64 request = ++m_albumRequest;
    std::optional<AlbumRow> album;
    try {
        album = co_await m_env.albumDetail(m_pageInfo.id, force);
    } catch (...) {
        // An error is only logged; `album` stays empty and the test below ends the run.
        logError(QStringLiteral("专辑详情加载失败: ") + exceptionText(std::current_exception()));
    }
    // `self` comes first, because m_albumRequest may not be read once the page is gone.
    if (!self || request != m_albumRequest || !album)
        co_return;
    m_album = album;
    emit albumChanged();
}

void SongListPageController::pageTakenDown()
{
    // Asks the source to let go of rows while the controller itself stays built; before the first
    // build there is nothing to release.
    if (SongListSource* rows = source())
        rows->holdOnlyRecentRows();
}

} // namespace velorin
