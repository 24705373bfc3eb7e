/*
 * Answers music service calls from handlers that a test installs, and builds sample records for
 * those answers. Each data call first logs its name, and in many cases its arguments, then looks
 * up its handler and returns what that gives. Because logging comes first, a call that fails is
 * still counted. The record builders share one shape, so a test sets by hand only the fields it
 * cares about.
 */
#include "scripted_service.h"

#include "model/enum_meta.h"

#include "support/run_task.h"

namespace velorin::test {

namespace {

// An empty std::function converts to false, so the failure is thrown here with the operation's
// name instead of as std::bad_function_call. Inside a coroutine the exception reaches whoever
// awaits the task. The result refers to the caller's own handler member, without a copy.
template <class Handler>
const Handler& scripted(const Handler& handler, const char* operation)
{
    if (!handler)
        throw ScriptedFailure(QStringLiteral("no answer scripted for ") + QString::fromLatin1(operation));
    return handler;
}

} // namespace

// The new service has no handlers yet, so a test must set those it expects to be used, unless it
// wants the failure.
std::shared_ptr<ScriptedService> ScriptedService::make(MusicServerType kind, bool directMode, const QString& serverId,
    const QString& sectionId)
{
    ServerConfig::Options options;
    options.id = serverId;
    options.username = QStringLiteral("ann");
    options.directMode = directMode;
    options.selectedSectionKey = sectionId;
    auto config = ServerConfig::create(kind, {HostInfo{QStringLiteral("http://127.0.0.1:9"), true}}, {}, options);
    return std::make_shared<ScriptedService>(kind, config);
}

// The base is built before m_config, so it has to take the configuration from the parameter;
// m_config is still empty then. The move into the member comes afterwards.
ScriptedService::ScriptedService(MusicServerType kind, std::shared_ptr<ServerConfig> config)
    : StubMusicService(kind, *config, nullptr), m_config(std::move(config))
{
}

// The query is taken by value so that the coroutine owns it even if the caller's object is gone.
QCoro::Task<PagedResult<Song>> ScriptedService::getSongs(SongQuery query)
{
    calls << QStringLiteral("getSongs");
    songQueries << query;
    co_return scripted(onGetSongs, "getSongs")(query);
}

QCoro::Task<PagedResult<Album>> ScriptedService::getAlbums(AlbumQuery query)
{
    calls << QStringLiteral("getAlbums");
    albumQueries << query;
    co_return scripted(onGetAlbums, "getAlbums")(query);
}

QCoro::Task<PagedResult<Artist>> ScriptedService::getArtists(ArtistQuery query)
{
    calls << QStringLiteral("getArtists");
    artistQueries << query;
    co_return scripted(onGetArtists, "getArtists")(query);
}

// The single-item calls share keys, while paged calls add to calls alone. The two lists therefore
// match by index only if no paged call was made.
QCoro::Task<std::optional<Album>> ScriptedService::getAlbum(QString albumId)
{
    calls << QStringLiteral("getAlbum");
    keys << albumId;
    co_return scripted(onGetAlbum, "getAlbum")(albumId);
}

QCoro::Task<std::optional<Artist>> ScriptedService::getArtistInfo(QString artistId)
{
    calls << QStringLiteral("getArtistInfo");
    keys << artistId;
    co_return scripted(onGetArtistInfo, "getArtistInfo")(artistId);
}

// The page size is not logged; a test sees it only through the handler.
QCoro::Task<PagedResult<Playlist>> ScriptedService::getPlaylists(int pageSize)
{
    calls << QStringLiteral("getPlaylists");
    co_return scripted(onGetPlaylists, "getPlaylists")(pageSize);
}

QCoro::Task<std::optional<Playlist>> ScriptedService::getPlaylist(QString playlistId)
{
    calls << QStringLiteral("getPlaylist");
    keys << playlistId;
    co_return scripted(onGetPlaylist, "getPlaylist")(playlistId);
}

QCoro::Task<PagedResult<Song>> ScriptedService::getPlaylistSongs(QString playlistId, int page, int pageSize,
    QList<SortOption> sortOptions)
{
    calls << QStringLiteral("getPlaylistSongs");
    // One record serves both the log and the handler, so the two cannot differ.
    const PlaylistSongsCall call{playlistId, page, pageSize, sortOptions};
    playlistSongsCalls << call;
    co_return scripted(onGetPlaylistSongs, "getPlaylistSongs")(call);
}

QCoro::Task<std::optional<Song>> ScriptedService::getSong(QString songId)
{
    calls << QStringLiteral("getSong");
    keys << songId;
    co_return scripted(onGetSong, "getSong")(songId);
}

QCoro::Task<PagedResult<FolderEntry>> ScriptedService::getFolderItems(int page, std::optional<QString> folderId,
    int pageSize)
{
    calls << QStringLiteral("getFolderItems");
    co_return scripted(onGetFolderItems, "getFolderItems")(page, folderId, pageSize);
}

// The handler gets only the text and the log only the options. The text is not added to keys.
QCoro::Task<SearchResult> ScriptedService::serverSearch(QString searchText, SearchOptions options)
{
    calls << QStringLiteral("serverSearch");
    searchOptions << options;
    co_return scripted(onSearch, "serverSearch")(searchText);
}

Song songOf(const QString& itemId, MusicServerType kind, const QString& serverId, const QString& sectionId)
{
    Song song = fixtureSong(itemId, enumName(kind), serverId, sectionId);
    song.path = QStringLiteral("/music/") + itemId + QStringLiteral(".flac");
    song.removeId = itemId;
    // Comes last so that it works on the song with its fields already filled in.
    computeSongSortKeys(song);
    return song;
}

Album albumOf(const QString& itemId, const QString& title, MusicServerType kind, const QString& serverId)
{
    Album album;
    album.serverType = enumName(kind);
    album.serverId = serverId;
    album.sectionId = QStringLiteral("default");
    album.id = itemId;
    album.title = title;
    album.artists = {QStringLiteral("A")};
    album.artistIds = {QStringLiteral("1")};
    album.year = 2000;
    album.coverArtId = itemId;
    // Read from the clock on each call, so tests should not expect a fixed value or a gap between
    // two albums.
    album.createdTime = QDateTime::currentDateTime();
    return album;
}

Artist artistOf(const QString& itemId, const QString& name, MusicServerType kind, const QString& serverId)
{
    Artist artist;
    artist.serverType = enumName(kind);
    artist.serverId = serverId;
    artist.sectionId = QStringLiteral("default");
    artist.itemId = itemId;
    artist.name = name;
    // The first character in upper case: "Björk" gives "B", and an empty name gives an empty
    // index.
    artist.indexType = name.left(1).toUpper();
    return artist;
}

Playlist playlistOf(const QString& itemId, const QString& name, MusicServerType kind, const QString& serverId)
{
    Playlist playlist;
    playlist.serverType = enumName(kind);
    playlist.serverId = serverId;
    playlist.sectionId = QStringLiteral("default");
    playlist.itemId = itemId;
    playlist.name = name;
    playlist.owner = QStringLiteral("ann");
    playlist.createTime = QDateTime::currentDateTime();
    // Copied, since a second clock reading could differ.
    playlist.updateTime = playlist.createTime;
    return playlist;
}

} // namespace velorin::test
