/*
 * Builds the window's shared models lazily from one Sources bundle: programSources fills it with
 * the program's services, the constructor keeps it, and each accessor makes its model on first use
 * and returns that same object afterwards. The home maker is copied out of a static slot while
 * programSources runs, so setProgramHomeMaker has to come before it. The bundle also carries a
 * coroutine that collects similar songs and artist songs for the suggestions model, handling a
 * failure of either half separately.
 */
#include "app/models/app_models.h"

#include "app/quote/quote_service.h"
#include "app/startup/app_globals.h"
#include "base/logging.h"
#include "base/network_state.h"
#include "database/song_store.h"
#include "database/sql_filters.h"
#include "server/data/song_data.h"
#include "server/http/general_http_client.h"
#include "player/player_service.h"
#include "server/data/playlist_data.h"
#include "server/config/music_service_config.h"
#include "server/data/playlist_relations.h"
#include "server/music_service.h"
#include "server/music_service_manager.h"
#include "settings/global_settings.h"

namespace velorin {

namespace {
AppModels::MakeHome& programHomeMaker()
{
    // A function-local static is built on first use, so the slot is ready however early the setter
    // is called.
    static AppModels::MakeHome make;
    return make;
}

// The most similar songs the now-playing panel shows.
constexpr int kSimilarSongs = 20;

// The best-rated songs of the playing song's artists the panel lists.
constexpr int kHotSongs = 30;

// Songs like the playing one, asked of the server the song belongs to, and its artists' best
// rated songs from the library. A server that has no similar songs (Supysonic answers error 0)
// gives none, instead of failing the whole load; the model then keeps the ones it shows.
QCoro::Task<SongSuggestions::Lists> loadProgramSuggestions(QueueItem song)
{
    // The client reads its configuration throughout: both are held until the load ends, even
    // when the server is removed meanwhile.
    std::shared_ptr<ServerConfig> owner;
    std::shared_ptr<MusicService> server;
    if (const MusicServiceConfig* config = musicServiceManager().configuration())
        if ((owner = config->server(song.serverId)))
            server = owner->client;
    SongSuggestions::Lists lists;
    // Without a configuration, or with a serverId it doesn't know, server stays null and both
    // lists come back empty.
    if (!server)
        co_return lists;
    // Being offline skips only the request to the server; the artists' songs below are still
    // looked up.
    if (NetworkState::instance().isNetworkUsable()) {
        try {
            for (const Song& similar : co_await server->getSimilarSongs(song.itemId, kSimilarSongs)) {
                // The limit passed above is only a request to the server: if 25 songs come back,
                // the first 20 are kept.
                if (lists.similarSongs.size() >= kSimilarSongs)
                    break;
                lists.similarSongs << SongRow::fromServer(similar);
            }
            // Played from the queue, they are read back from the library.
            co_await saveFoldersOfSongs(lists.similarSongs);
            co_await saveSongs(lists.similarSongs);
        } catch (const std::exception& e) {
            logInfo(QStringLiteral("相似歌曲获取失败：") + QString::fromUtf8(e.what()));
            // A failed save lands here too, after the list was filled; clearing it keeps songs
            // that may not have reached the library from being offered.
            lists.similarSongs.clear();
        }
    }
    if (!song.artistIds.isEmpty()) {
        try {
            SongsOptions options;
            options.filters = QList<FilterItem>{{FilterType::artist, song.artistIds}};
            options.sortTypes = std::make_shared<QList<SortType>>(QList<SortType>{SortType::ratingDesc});
            lists.artistSongs = (co_await songs(server, kHotSongs, options)).items;
        } catch (const std::exception& e) {
            logInfo(QStringLiteral("热门歌曲获取失败：") + QString::fromUtf8(e.what()));
            lists.artistSongs.clear();
        }
    }
    co_return lists;
}
} // namespace

void AppModels::setProgramHomeMaker(MakeHome make)
{
    programHomeMaker() = std::move(make);
}

AppModels::Sources AppModels::programSources()
{
    Sources sources;
    sources.player = &PlayerService::instance();
    sources.bus = &appEventBus();
    sources.hasServers = hasConfiguredServers;
    // Read when called, not here, so the quote model gets the setting as it stands at its first
    // look-up.
    sources.quoteCategories = [] { return GlobalSettings::instance().customContent.hitokotoForList; };
    sources.fetchQuote = [](QStringList categories) { return fetchQuote(generalHttpClient(), std::move(categories)); };
    // The lambda captures nothing, so its suspended coroutine doesn't depend on the lambda object
    // staying alive. The server is looked up anew on each reload, and the local shared_ptr holds
    // it across the awaits.
    sources.reloadPlaylists = []() -> QCoro::Task<QList<SongListRow>> {
        std::shared_ptr<MusicService> server = musicServiceManager().currentMusicServer();
        if (!server)
            co_return {};
        QList<SongListRow> playlists = co_await playlistsExt(server);
        // the order the user gave them on the reorder page
        const QHash<QString, qint64> orders = co_await localPlaylistOrders();
        sortByLocalPlaylistOrder(playlists, orders);
        co_return playlists;
    };
    sources.loadSuggestions = loadProgramSuggestions;
    // Copies the maker as it is now; one installed later doesn't reach these sources.
    sources.makeHome = programHomeMaker();
    sources.buildNumber = appGlobals().buildNumber;
    return sources;
}

AppModels::AppModels(Sources sources, QObject* parent) : QObject(parent), m_sources(std::move(sources)) {}

AppModels::~AppModels() = default;

AppContextModel& AppModels::appContext()
{
    if (!m_appContext)
        m_appContext = std::make_unique<AppContextModel>();
    return *m_appContext;
}

CurrentSongModel& AppModels::currentSong()
{
    // Sources leaves player and bus null by default, and both are dereferenced here, so a caller
    // that fills its own Sources must set them before this look-up.
    if (!m_currentSong)
        m_currentSong = std::make_unique<CurrentSongModel>(*m_sources.player, *m_sources.bus);
    return *m_currentSong;
}

ServerSetupModel& AppModels::serverSetup()
{
    // An unset hasServers counts as having no servers. The answer is taken once, at the first
    // look-up, and handed over as a plain bool.
    if (!m_serverSetup)
        m_serverSetup = std::make_unique<ServerSetupModel>(m_sources.hasServers && m_sources.hasServers());
    return *m_serverSetup;
}

LayoutModel& AppModels::layout()
{
    if (!m_layout)
        m_layout = std::make_unique<LayoutModel>();
    return *m_layout;
}

QuoteModel& AppModels::quote()
{
    if (!m_quote) {
        // An unset source gives nullopt, with which QuoteModel starts no fetch.
        std::optional<QStringList> categories = m_sources.quoteCategories ? m_sources.quoteCategories() : std::nullopt;
        m_quote = std::make_unique<QuoteModel>(std::move(categories), m_sources.fetchQuote);
    }
    return *m_quote;
}

UpdateModel& AppModels::update()
{
    if (!m_update)
        m_update = std::make_unique<UpdateModel>(m_sources.buildNumber);
    return *m_update;
}

SongSuggestions& AppModels::songSuggestions()
{
    if (!m_songSuggestions)
        m_songSuggestions = std::make_unique<SongSuggestions>(*m_sources.player, *m_sources.bus, m_sources.loadSuggestions);
    return *m_songSuggestions;
}

PlaylistsModel& AppModels::playlists()
{
    if (!m_playlists)
        m_playlists = std::make_unique<PlaylistsModel>(*m_sources.bus, m_sources.reloadPlaylists);
    return *m_playlists;
}

PlayingStateModel& AppModels::playingState()
{
    if (!m_playingState)
        m_playingState = std::make_unique<PlayingStateModel>(*m_sources.player);
    return *m_playingState;
}

QObject* AppModels::home()
{
    // A maker that returns a null model is asked again at the next call, since the test is on the
    // model and not on a flag.
    if (!m_home.model && m_sources.makeHome)
        m_home = m_sources.makeHome();
    return m_home.model.get();
}

void AppModels::clearHome()
{
    // Tests the member instead of calling home(), which would make the model only to empty it.
    if (m_home.model && m_home.clear)
        m_home.clear();
}

} // namespace velorin
