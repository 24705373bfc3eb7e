#pragma once

#include "model/album.h"
#include "model/artist.h"
#include "model/genre.h"
#include "model/lyrics_info.h"
#include "model/paged_result.h"
#include "model/playlist.h"
#include "model/song.h"
#include "model/unreadable_items.h"
#include "server/auth/request_extra.h"
#include "server/config/ms_section.h"
#include "server/config/music_server_info.h"
#include "server/config/server_config.h"
#include "server/http/http_client.h"
#include "server/music_service_types.h"
#include "settings/server_enums.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <utility>
#include <stdexcept>

namespace velorin {

// The client of one configured server. One subclass per server kind; every server has at most
// one, made on first use (serviceFor) and kept as the server's client.
//
// Every request goes through the shared HTTP client with the kind's headers and query, and the
// request extra from requestExtra(), so the shared interceptors see which kind sent it.
class MusicService : public QObject {
    Q_OBJECT
public:
    MusicService(ServerConfig& server, HttpClient* httpClient, QObject* parent = nullptr);
    ~MusicService() override;

    virtual MusicServerType kind() const = 0;

    // ---- common state ----
    ServerConfig& server() const { return *m_server; }
    HttpClient* httpClient() const { return m_httpClient; }
    bool isConnected() const { return m_connected; }
    void setConnected(bool connected) { m_connected = connected; }
    int hostIndex() const { return m_hostIndex; }
    void setHostIndex(int index) { m_hostIndex = index; }
    // Set after sign-in by the kinds whose sessions expire; read by pingHost.
    std::optional<QDateTime> tokenExpiry() const { return m_tokenExpiry; }
    void setTokenExpiry(std::optional<QDateTime> expiry) { m_tokenExpiry = std::move(expiry); }
    // Whether the last connection check read the server's status (server().info), not yet taken
    // by a sync: the sync that check starts uses that reading instead of asking again.
    void setStatusReadByCheck(bool read) { m_statusReadByCheck = read; }
    bool takeStatusReadByCheck() { return std::exchange(m_statusReadByCheck, false); }
    // Lyric questions the server answered with none (or with none this program keeps): not
    // asked again while this client lives, as a method the server refused is not.
    bool answeredWithoutLyrics(const LyricsQuery& query) const { return m_withoutLyrics.contains(lyricsKey(query)); }
    void noteAnsweredWithoutLyrics(const LyricsQuery& query) { m_withoutLyrics.insert(lyricsKey(query)); }

    // The host in use; an index outside the host list falls back to (and becomes) 0; "" without hosts.
    QString currentBaseUrl();
    // The server's selected library section, "" when none.
    QString selectedSectionKey() const;
    // The section id of the library rows this client writes and reads: the selected section,
    // or "default" for the kinds without sections (Subsonic, Navidrome, Audio Station), whose
    // records always carry "default".
    QString rowSectionKey() const;
    // {"type": kind, "tokenRefresh": relogin}; the re-login answers false once this client is gone.
    QVariantMap requestExtra();
    // The current credentials; throws MissingCredentialsError, so nothing is sent without them.
    ServerCredentials& requireCredentials() const;
    // Rebuilds a request's authentication from the current credentials (the repeat after a re-login).
    virtual void renewAuthentication(HttpRequestOptions& request);

    // Where a request carries its authentication: Subsonic signs the query, the other kinds use
    // headers; Navidrome's Subsonic-API calls ask for the query.
    enum class AuthPlacement { kindDefault, headers, query, none };
    // The usual request: current credentials first (MissingCredentialsError before anything is
    // sent), URL = currentBaseUrl + path, the operation's query then the auth query, the auth
    // headers and requestExtra(). Send it with the request operations on httpClient().
    HttpRequestOptions buildRequest(const QString& path, QueryItems query = {},
                                    AuthPlacement placement = AuthPlacement::kindDefault);

    // ---- operations ----
    // Sign-in; for Subsonic a ping.
    virtual QCoro::Task<bool> login() = 0;
    // New credentials after a 401; the kinds without a sign-in answer false.
    virtual QCoro::Task<bool> relogin();
    virtual QCoro::Task<bool> pingHost(std::optional<QString> baseUrl = std::nullopt) = 0;
    // Also stored as the server's info.
    virtual QCoro::Task<MusicServerInfo> getServerInfo() = 0;
    // Library sections (Jellyfin, Emby, Plex); the other kinds answer none.
    virtual QCoro::Task<QList<MSSection>> getSections(bool forceRefresh = false);

    virtual QCoro::Task<PagedResult<Song>> getSongs(SongQuery query) = 0;
    virtual QCoro::Task<PagedResult<Album>> getAlbums(AlbumQuery query) = 0;
    virtual QCoro::Task<PagedResult<Artist>> getArtists(ArtistQuery query = {}) = 0;
    // Hands every artist of the library to `take` a page at a time, each page taken before the
    // next is read. The default walks getArtists' pages; a kind that answers all its artists in
    // one reply reads it as a stream, so the list never stands whole in memory. Answers the
    // artists of the list left out as unreadable.
    using ArtistPageSink = std::function<QCoro::Task<>(QList<Artist>)>;
    virtual QCoro::Task<UnreadableItems> forEachArtistPage(int pageSize, ArtistPageSink take);
    virtual QCoro::Task<std::optional<Album>> getAlbum(QString albumId) = 0;
    // Subsonic pages its album songs; the other kinds answer the whole album.
    virtual QCoro::Task<PagedResult<Song>> getAlbumSongs(QString albumId, int pageSize = 0, int page = 1) = 0;
    // With biography and similar artists.
    virtual QCoro::Task<std::optional<Artist>> getArtistInfo(QString artistId) = 0;
    virtual QCoro::Task<PagedResult<Playlist>> getPlaylists(int pageSize = 20) = 0;
    virtual QCoro::Task<std::optional<Playlist>> getPlaylist(QString playlistId) = 0;
    virtual QCoro::Task<PagedResult<Song>> getPlaylistSongs(QString playlistId, int page, int pageSize,
                                                            QList<SortOption> sortOptions) = 0;
    virtual QCoro::Task<std::optional<Song>> getSong(QString songId) = 0;
    virtual QCoro::Task<QList<Genre>> getGenres() = 0;
    // Sub-folders and songs of a folder (absent: the top level). Audio Station, Emby and Plex list
    // folders; the other kinds answer an empty page.
    virtual QCoro::Task<PagedResult<FolderEntry>> getFolderItems(int page, std::optional<QString> folderId,
                                                                 int pageSize);
    // The second argument is read by no kind.
    virtual QCoro::Task<QList<Song>> getSimilarSongs(QString songId, int count = 0);
    virtual QCoro::Task<QList<LyricsInfo>> getLyrics(LyricsQuery query) = 0;
    virtual QCoro::Task<SearchResult> serverSearch(QString searchText, SearchOptions options = {}) = 0;

    // A play report; Audio Station has none and does nothing.
    virtual QCoro::Task<> scrobble(QString songId, bool submission, qint64 playedAtMs);
    virtual QCoro::Task<bool> star(StarTarget target) = 0;
    virtual QCoro::Task<bool> unstar(StarTarget target) = 0;
    // Subsonic, Navidrome, Audio Station and Plex; the default fails as not implemented.
    virtual QCoro::Task<bool> setRating(int rating, RatingTarget target);

    virtual QCoro::Task<std::optional<QString>> createPlaylist(QString name) = 0;
    virtual QCoro::Task<bool> updatePlaylist(QString playlistId, PlaylistUpdate update) = 0;
    virtual QCoro::Task<bool> deletePlaylist(QString playlistId) = 0;
    // Jellyfin, Emby and Plex; the default fails as not implemented.
    virtual QCoro::Task<bool> deleteItems(QStringList itemIds);
    // Plex only; the others answer an empty list.
    virtual QCoro::Task<QList<PlexAgent>> getAgents();
    // A cheap mark that moves when the server's library changes (songs added, also to an old
    // album, removed or replaced); none where the kind offers no such mark. `known`: the mark
    // stored from an earlier call, which lets a server answer briefly when nothing changed.
    virtual QCoro::Task<std::optional<QString>> libraryChangeMark(std::optional<QString> known);

    // The playable URL with what credentials the kind puts in URLs. `partKeys`: Plex media part keys joined by ",".
    virtual QString streamUrl(const QString& songId, AudioFormat format, const std::optional<QString>& partKeys,
                              AudioQuality quality) = 0;
    // Candidate picture URLs, best first.
    virtual QStringList coverUrl(const QString& itemId, const QString& albumTitle, const QString& artistText,
                                 const QString& coverArtId, CoverType type = CoverType::song) = 0;

private:
    // Shared with the server's holders, so an answer that comes after the server was removed
    // still reads live settings (ServerConfig::clientHold).
    std::shared_ptr<ServerConfig> m_server;
    QPointer<HttpClient> m_httpClient;
    bool m_connected = false;
    int m_hostIndex = 0;
    std::optional<QDateTime> m_tokenExpiry;
    bool m_statusReadByCheck = false;
    static QString lyricsKey(const LyricsQuery& query);
    QSet<QString> m_withoutLyrics;
};

// A request was about to be built for a server without current credentials.
class MissingCredentialsError : public std::runtime_error {
public:
    MissingCredentialsError();
};

// The error of an operation a kind does not offer.
class NotImplementedError : public std::logic_error {
public:
    explicit NotImplementedError(const QString& operation);
};

} // namespace velorin
