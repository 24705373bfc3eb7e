/*
 * Runs a keyword search for its page and turns the result into what QML draws: maps for artists
 * and albums, and a song list controller. start hands the current keyword to m_search, whose
 * started signal empties the artist and album sections and whose resultApplied signal leads to
 * applyResult, which puts a new song controller in place. Row looks are not stored: lookAt works
 * them out on request, and bumpRows announces that they may have changed. Navigation, playback and
 * the search call itself go through hooks that are copied when the page is made.
 */
#include "pages/search/search_result_page_controller.h"

#include "app/artist_navigation/artist_openers.h"
#include "app/flags/app_flags.h"
#include "app/router/app_router.h"
#include "app/shell/shell_context.h"
#include "app/theme/app_theme.h"
#include "base/app_events.h"
#include "base/task.h"
#include "components/rows/song_tiles.h"
#include "components/toast/toasts.h"
#include "model/app_localizations.h"
#include "pages/lists/keyed_song_pages.h"
#include "pages/lists/list_rules.h"
#include "pages/lists/play_list.h"
#include "pages/lists/selection_actions.h"
#include "player/player_service.h"
#include "pages/player_bar/active_player.h"
#include "player/player_backend.h"
#include "player/queue_control.h"
#include "settings/global_settings.h"

#include <QPointer>

namespace velorin {

namespace {

const AppLocalizations& texts() { return appLocalizations(); }

// The search's songs held at most: a few screens on either side of the view; a row further
// away is read again by its key when the view comes to it.
constexpr int kHeldSearchRows = 500;

// Gives defaults to the three hooks that act on a tap. currentServer and search are passed on as
// they are, empty or not, to the constructor of KeywordSearch.
SearchPageHooks filledHooks(SearchPageHooks hooks)
{
    if (!hooks.push)
        hooks.push = [](const QString& location) { ShellContext::instance().router().push(location); };
    if (!hooks.play)
        hooks.play = [](SongListController& controller, int row) {
            spawn(playListFrom(controller, row), QStringLiteral("play search result"));
        };
    if (!hooks.openArtist)
        hooks.openArtist = [](const ArtistRow& artist, std::optional<QString> picture) {
            spawn(openArtistInfo(artist, AppTheme::instance().dark(), std::move(picture)), QStringLiteral("open artist"));
        };
    return hooks;
}

// An empty string stands for no queue controller as well as for a controller without a queue.
QString queueId()
{
    const QueueControl* control = PlayerService::instance().queueController();
    const PlayQueue* queue = control ? control->queue() : nullptr;
    return queue ? queue->id : QString();
}

QString currentSongKey()
{
    const QueueControl* control = PlayerService::instance().queueController();
    const auto item = control ? control->currentItem() : std::nullopt;
    return item ? item->id : QString();
}

bool isPlaying()
{
    const PlayerBackend* player = activePlayerOrNone(PlayerService::instance());
    return player && player->isPlaying();
}

QVariantMap coverOf(const QString& type, const QString& itemId, const QString& coverArtId, const QString& title,
                    const QString& album, const QString& artist, const QString& serverId)
{
    return {{QStringLiteral("coverType"), type},   {QStringLiteral("itemId"), itemId},
            {QStringLiteral("coverArtId"), coverArtId}, {QStringLiteral("title"), title},
            {QStringLiteral("album"), album},      {QStringLiteral("artist"), artist},
            {QStringLiteral("serverId"), serverId}};
}

// The order of the result must be kept: tapArtist and setArtistPicture take an index that counts
// in the result's own list. The same holds for albumItems and the album taps.
QVariantList artistItems(const QList<ArtistRow>& artists)
{
    QVariantList out;
    // The artist's image URL travels in the coverArtId slot, empty when there is none, and the
    // artist's name fills the artist slot while title and album stay empty.
    for (const ArtistRow& artist : artists)
        out << QVariantMap{{QStringLiteral("name"), artist.name},
                           {QStringLiteral("itemId"), artist.itemId},
                           {QStringLiteral("cover"), coverOf(QStringLiteral("artist"), artist.itemId,
                                                             artist.artistImageUrl.value_or(QString()), QString(),
                                                             QString(), artist.name, artist.serverId)}};
    return out;
}

QVariantList albumItems(const QList<AlbumRow>& albums)
{
    QVariantList out;
    for (const AlbumRow& album : albums) {
        // Two artists "A" and "B" become "A/B", used both as the card's subtitle and as the artist
        // of the cover request.
        const QString artists = album.artists.join(u'/');
        out << QVariantMap{{QStringLiteral("title"), album.title},
                           {QStringLiteral("subtitle"), artists},
                           {QStringLiteral("cover"), coverOf(QStringLiteral("album"), album.id, album.coverArtId,
                                                             album.title, album.title, artists, album.serverId)}};
    }
    return out;
}

PageInfo searchPageInfo(const QString& id)
{
    return PageInfo{QStringLiteral("search"), QString(), QString(), id, false};
}

} // namespace

SearchPageHooks& searchPageHooks()
{
    static SearchPageHooks hooks;
    return hooks;
}

// m_search is built from members of m_hooks. That works because the header declares m_hooks first,
// and members are initialised in the order of their declaration, not of this list.
SearchResultPageController::SearchResultPageController(QObject* parent)
    : QObject(parent)
    , m_hooks(filledHooks(searchPageHooks()))
    , m_search(m_hooks.currentServer, m_hooks.search)
{
    // An empty list is set up at once, because songs(), selectMode() and other accessors use
    // m_controller without testing it for null.
    makeController(QString(), QList<SongListItem>(), fetchSongListPage);
    connect(&m_search, &KeywordSearch::changed, this, &SearchResultPageController::stateChanged);
    // A new run drops the artists, their pictures and the albums of the last one. The song
    // controller is not touched here; it stays until applyResult replaces it.
    connect(&m_search, &KeywordSearch::started, this, [this] {
        m_artistPictures.clear();
        m_artistItems.clear();
        m_albumItems.clear();
    });
    connect(&m_search, &KeywordSearch::resultApplied, this, &SearchResultPageController::applyResult);
    // history and showHistory read the settings directly, so a change made anywhere else must
    // raise stateChanged for QML to read them again.
    m_historyChanged = connect(&GlobalSettings::instance().library, &LibrarySettingsHolder::changed, this,
                               &SearchResultPageController::stateChanged);
    PlayerService& player = PlayerService::instance();
    // lookAt marks the current song and whether it is playing, so both player signals make the
    // rows' looks out of date.
    connect(&player, &PlayerService::currentItemChanged, this, &SearchResultPageController::bumpRows);
    connect(&player, &PlayerService::playingChanged, this, &SearchResultPageController::bumpRows);
}

SearchResultPageController::~SearchResultPageController() = default;

void SearchResultPageController::setRouteKeyword(const QString& keyword)
{
    // Writing the same route keyword again must not undo a history chip: with route "a" and a chip
    // that set "b", a second write of "a" leaves m_keyword at "b".
    if (keyword == m_routeKeyword)
        return;
    m_routeKeyword = keyword;
    m_keyword = keyword;
    emit routeKeywordChanged();
    emit stateChanged();
}

bool SearchResultPageController::showHistory() const
{
    // A chip fills m_keyword, so the history stays hidden after its search has ended, also when
    // nothing was found.
    return m_keyword.isEmpty() && !isSearching() && !history().isEmpty();
}

QStringList SearchResultPageController::history() const
{
    return GlobalSettings::instance().library.value().searchHistory;
}

QString SearchResultPageController::titleText() { return texts().pick(QStringLiteral("Search"), QStringLiteral("搜索")); }
QString SearchResultPageController::historyText()
{
    return texts().pick(QStringLiteral("Search History"), QStringLiteral("搜索历史"));
}
QString SearchResultPageController::clearText() { return texts().pick(QStringLiteral("Clear"), QStringLiteral("清空")); }
QString SearchResultPageController::noDataText() { return texts().pick(QStringLiteral("No Data"), QStringLiteral("暂无数据")); }
QString SearchResultPageController::artistsText() { return texts().pick(QStringLiteral("Artists"), QStringLiteral("歌手")); }
QString SearchResultPageController::albumsText() { return texts().pick(QStringLiteral("Albums"), QStringLiteral("专辑")); }
QString SearchResultPageController::songsText() { return texts().pick(QStringLiteral("Songs"), QStringLiteral("歌曲")); }
QString SearchResultPageController::multiSelectText()
{
    return texts().pick(QStringLiteral("Multi Select"), QStringLiteral("多选"));
}
QString SearchResultPageController::finishedText() { return texts().pick(QStringLiteral("Finished"), QStringLiteral("完成")); }
QString SearchResultPageController::selectAllText() { return texts().pick(QStringLiteral("Select All"), QStringLiteral("全选")); }

QString SearchResultPageController::albumSubTitle(qint64 year)
{
    return texts().pick(QStringLiteral("year: "), QStringLiteral("年代: "))
        + (year > 1970 ? QString::number(year) : texts().pick(QStringLiteral("Unknown"), QStringLiteral("未知")));
}

PageInfo SearchResultPageController::albumPageInfo(const AlbumRow& album)
{
    return PageInfo{QStringLiteral("album"), album.title, albumSubTitle(album.year), album.id, false};
}

void SearchResultPageController::start()
{
    spawn(runSearch(), QStringLiteral("search"));
}

// Not a coroutine itself: it reads m_keyword at the moment of the call and hands on the task of
// m_search.
QCoro::Task<> SearchResultPageController::runSearch()
{
    return m_search.runSearch(m_keyword);
}

void SearchResultPageController::searchHistoryEntry(const QString& entry)
{
    // Set before start, because runSearch takes whatever m_keyword holds when it is called.
    // m_routeKeyword is left alone.
    m_keyword = entry;
    emit stateChanged();
    start();
}

// The list is edited in place inside the settings object, which tells nobody by itself. Saving and
// raising changed are therefore separate steps; without the signal neither this page nor the
// search box would show the entry gone. removeAll compares exactly, so an entry that differs in
// case stays.
void SearchResultPageController::removeHistoryEntry(const QString& entry)
{
    GlobalSettings& settings = GlobalSettings::instance();
    settings.library.value().searchHistory.removeAll(entry);
    settings.saveLibrarySettings();
    emit settings.library.changed();
    showSuccessToast(texts().deleteSuccess());
}

// Takes the same steps as removeHistoryEntry, edit, save, then signal, but shows no toast.
void SearchResultPageController::clearHistory()
{
    GlobalSettings& settings = GlobalSettings::instance();
    settings.library.value().searchHistory.clear();
    settings.saveLibrarySettings();
    emit settings.library.changed();
}

void SearchResultPageController::tapArtist(int index)
{
    if (!m_search.result() || index < 0 || index >= m_search.result()->artists.size())
        return;
    leaveSelectMode();
    // The pictures need a bounds test of their own: they are emptied when a run starts, so the
    // list can be shorter than the artists of the result. No picture is passed on then.
    const std::optional<QString> picture = index < m_artistPictures.size() ? m_artistPictures[index] : std::nullopt;
    m_hooks.openArtist(m_search.result()->artists[index], picture);
}

void SearchResultPageController::tapAlbum(int index)
{
    if (!m_search.result() || index < 0 || index >= m_search.result()->albums.size())
        return;
    leaveSelectMode();
    // The album's page info travels inside the location as JSON, so the songs page is described by
    // the route alone and needs nothing from this object.
    m_hooks.push(AppRouter::locationOf(QStringLiteral("/songs"), albumPageInfo(m_search.result()->albums[index]).toJson()));
}

void SearchResultPageController::tapAlbumArtist(int index)
{
    if (!m_search.result() || index < 0 || index >= m_search.result()->albums.size())
        return;
    leaveSelectMode();
    spawn(openAlbumArtistPage(m_search.result()->albums[index]), QStringLiteral("打开专辑歌手"));
}

void SearchResultPageController::tapSong(int row)
{
    if (row < 0 || row >= songs()->count())
        return;
    if (m_controller->selectMode()) {
        m_controller->toggleSelected(row);
        return;
    }
    m_hooks.play(*m_controller, row);
}

// applyResult makes one empty slot for each artist. Between the start of a run and its result
// there are no slots, so a picture that arrives then is dropped. An empty file name clears the
// slot.
void SearchResultPageController::setArtistPicture(int index, const QString& file)
{
    if (index < 0 || index >= m_artistPictures.size())
        return;
    m_artistPictures[index] = file.isEmpty() ? std::nullopt : std::optional<QString>(file);
}

SongTileLook SearchResultPageController::lookAt(int row) const
{
    // a row the list let go under other pages is read again: the row is drawn once it comes
    const SongListItem* item = songs()->shownItemAt(row);
    const SongRow* song = item ? std::get_if<SongRow>(item) : nullptr;
    // Covers a row that is not loaded and an item that is not a SongRow; both get an empty look.
    // When the source reports new data, bumpRows has the look asked for again.
    if (!song)
        return {};
    SongTileContext context;
    context.indexText = rowNumberText(row);
    // Both the list and the song must match: a song played from an album or from another keyword's
    // search is not marked here, even if its key is the same.
    context.isCurrent = queueId() == m_controller->sourceKey() && currentSongKey() == song->rowKey;
    // A row that is not current never counts as playing, whatever the player does.
    context.isPlaying = context.isCurrent && isPlaying();
    context.selecting = m_controller->selectMode();
    context.offlineMode = SongTiles::offlineMode();
    // the layout and the power-save choice as every other song row reads them
    context.tvMode = AppFlags::instance().tvMode();
    context.powerSaveMode = GlobalSettings::instance().theme.powerSaveMode;
    return describeSongTile(*song, context, m_controller->selectedIndices().contains(row));
}

void SearchResultPageController::toggleSelectMode(QObject* bar)
{
    m_controller->toggleSelectMode(bar);
}

void SearchResultPageController::toggleSelectAll()
{
    m_controller->toggleSelectAll();
}

QVariantList SearchResultPageController::selectionButtons() const
{
    return selectionBarButtons(m_controller->pageInfo());
}

void SearchResultPageController::runSelectionAction(const QString& key)
{
    // The namespace is spelled out because the member of the same name would hide the free
    // function.
    spawn(velorin::runSelectionAction(*m_controller, key), QStringLiteral("多选操作"));
}

// Runs on resultApplied and relies on a result being in place, since it dereferences
// m_search.result() without a test. The songs get a new controller first, then the artist and
// album sections are rebuilt, and the event is fired last.
void SearchResultPageController::applyResult()
{
    // The list's id names the keyword: its queue is told apart from other searches' queues.
    QList<SongRow> songs = m_search.takeSongs();
    QStringList keys;
    keys.reserve(songs.size());
    for (const SongRow& song : std::as_const(songs))
        keys << song.rowKey;
    // Reading rows again by key works only if each song has one, so a single missing key sends the
    // whole list to the other branch: keys "a", "" and "c" do. A null QString equals an empty one,
    // so both count as missing. An empty result also goes the other way.
    if (!songs.isEmpty() && !keys.contains(QString())) {
        // A keyword of a large library matches tens of thousands of songs: the list holds the
        // rows near the view and reads the others again by their keys.
        makeController(m_search.lastKeyword(), std::nullopt, songPagesOfKeys(std::move(keys)));
        // These calls need the source of the controller just made, so makeController comes first.
        // The limit is set before the rows are handed over, so that it is in force when they
        // arrive.
        m_controller->source()->setHeldRowLimit(kHeldSearchRows);
        m_controller->source()->holdWholeList(songs, songs.size(), std::nullopt);
    } else {
        // rows of a server's own search that were not stored: the list holds them all
        QList<SongListItem> rows;
        rows.reserve(songs.size());
        // The songs are moved, not copied, into the list items; what is left in songs is discarded
        // below.
        for (SongRow& song : songs)
            rows << SongListItem(std::move(song));
        makeController(m_search.lastKeyword(), std::move(rows), fetchSongListPage);
    }
    // Lets go of this method's own rows before the sections are built and the event is fired.
    songs.clear();
    const LibrarySearchResult& result = *m_search.result();
    // One slot per artist, all without a picture until setArtistPicture fills them.
    m_artistPictures = QList<std::optional<QString>>(result.artists.size());
    m_artistItems = artistItems(result.artists);
    m_albumItems = albumItems(result.albums);
    appEventBus().fire(ContentLetGoEvent{});
}

// Replaces the song controller. The order matters: the old one leaves select mode while it is
// still m_controller, the new one is stored and connected, QML is told, and only then is the old
// one given up.
void SearchResultPageController::makeController(const QString& id, std::optional<QList<SongListItem>> rows,
                                                SongPageFetcher fetcher)
{
    // On the first call, from the constructor, there is no controller yet, hence the null test.
    const bool selecting = m_controller && m_controller->selectMode();
    if (selecting)
        m_controller->toggleSelectMode(nullptr);
    SongListController* old = m_controller;
    // With this as its parent, the last controller is deleted together with the page; earlier ones
    // are deleted below.
    m_controller = new SongListController(searchPageInfo(id), PlayMode::all, std::move(rows), std::move(fetcher),
                                          appEventBus(), this);
    connect(m_controller, &SongListController::selectionChanged, this, &SearchResultPageController::bumpRows);
    connect(m_controller->source(), &SongListSource::dataChanged, this, &SearchResultPageController::bumpRows);
    emit controllerChanged();
    bumpRows();
    // deleteLater rather than delete, because QML or a caller further up the stack may still be
    // using the old controller; it goes when control is back in the event loop.
    if (old)
        old->deleteLater();
}

void SearchResultPageController::leaveSelectMode()
{
    if (m_controller->selectMode())
        m_controller->toggleSelectMode(nullptr);
}

// QML cannot watch the result of a call such as lookAt. A binding that also reads rowsRevision is
// evaluated again each time the number goes up. selectMode and allSelected hang on the same
// signal.
void SearchResultPageController::bumpRows()
{
    ++m_rowsRevision;
    emit rowsChanged();
}

void SearchResultPageController::pageTakenDown()
{
    if (m_controller)
        m_controller->source()->holdOnlyRecentRows();
}

} // namespace velorin
