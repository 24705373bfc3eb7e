#pragma once

#include "base/clock.h"
#include "server/hosts/quick_connect_info.h"
#include "server/music_service.h"
#include "server/urls/audio_station_api_paths.h"

#include <QJsonArray>
#include <QJsonObject>

namespace velorin {

// The client of a Synology Audio Station server (the Synology web API).
//
// Every API's path below "webapi/" comes from one SYNO.API.Info query, made on the first
// request and kept for the client's lifetime; an API the server does not list sends nothing
// and the operation answers its empty result. Requests carry the session cookies (with the
// device id in front) and are checked by the Audio Station answer check. Sign-in keeps the
// session id (sid, appended to stream and cover URLs), the device id (did) and the cookies in
// the credentials; a QuickConnect id is resolved to addresses through the relay.
class AudioStationService : public MusicService, public AudioStationApiPaths {
    Q_OBJECT
public:
    AudioStationService(ServerConfig& server, HttpClient* httpClient);

    MusicServerType kind() const override { return MusicServerType::audioStation; }

    // The path of `api` below "webapi/", or none when the server does not list it.
    QCoro::Task<std::optional<QString>> apiPath(QString api);
    // What the URL builders read: none before the API information came.
    std::optional<QString> audioStationApiPath(const QString& api) const override;

    // ---- sign-in (session expiry: 10 minutes after each sign-in) ----
    // A QuickConnect id without a host is resolved first; after a connection time-out the
    // relay is asked again and the sign-in repeated once. False without a sign-in API or address.
    QCoro::Task<bool> login() override;
    // The sign-in again on a plain client: new sid, did and cookies.
    QCoro::Task<bool> relogin() override;
    QCoro::Task<bool> pingHost(std::optional<QString> baseUrl = std::nullopt) override;
    QCoro::Task<bool> resolveQuickConnect();

    // ---- status ----
    // Version from SYNO.AudioStation.Info, song count from a one-song list; stored as the server's info.
    QCoro::Task<MusicServerInfo> getServerInfo() override;

    // ---- library ----
    // Album filter: the album name in `albumId`; `artistId` is the album artist's name.
    QCoro::Task<PagedResult<Song>> getSongs(SongQuery query) override;
    // Artist filter: the artist's name in `artistId`. Nothing is sent for play-history orders.
    QCoro::Task<PagedResult<Album>> getAlbums(AlbumQuery query) override;
    QCoro::Task<PagedResult<Artist>> getArtists(ArtistQuery query = {}) override;
    // By the album's name.
    QCoro::Task<std::optional<Album>> getAlbum(QString albumName) override;
    // The whole album by its name (page 1, size 0); the paging arguments are not used.
    QCoro::Task<PagedResult<Song>> getAlbumSongs(QString albumName, int pageSize = 0, int page = 1) override;
    // The best match among the artists listed for the name.
    QCoro::Task<std::optional<Artist>> getArtistInfo(QString artistName) override;
    QCoro::Task<PagedResult<Playlist>> getPlaylists(int pageSize = 20) override;
    QCoro::Task<std::optional<Playlist>> getPlaylist(QString playlistId) override;
    // Each song's removeId is its position in the whole playlist; the sort options are not used.
    QCoro::Task<PagedResult<Song>> getPlaylistSongs(QString playlistId, int page, int pageSize,
                                                    QList<SortOption> sortOptions) override;
    QCoro::Task<std::optional<Song>> getSong(QString songId) override;
    QCoro::Task<QList<Genre>> getGenres() override;
    QCoro::Task<PagedResult<FolderEntry>> getFolderItems(int page, std::optional<QString> folderId,
                                                         int pageSize) override;
    QCoro::Task<QList<LyricsInfo>> getLyrics(LyricsQuery query) override;
    QCoro::Task<SearchResult> serverSearch(QString searchText, SearchOptions options = {}) override;

    // ---- edits ----
    // Songs are starred by rating them 5, unstarred by rating them 0; albums and artists cannot be.
    QCoro::Task<bool> star(StarTarget target) override;
    QCoro::Task<bool> unstar(StarTarget target) override;
    QCoro::Task<bool> setRating(int rating, RatingTarget target) override;
    QCoro::Task<std::optional<QString>> createPlaylist(QString name) override;
    // `itemIdsToRemove` is the replace range [offset, count] and `songIdsToAdd` the songs put
    // there (removing keeps the remaining songs of the range); songs without a range are
    // appended; with neither the playlist is renamed.
    QCoro::Task<bool> updatePlaylist(QString playlistId, PlaylistUpdate update) override;
    QCoro::Task<bool> deletePlaylist(QString playlistId) override;

    // With "_sid"; before the API information came the stream URL cannot be built.
    QString streamUrl(const QString& songId, AudioFormat format, const std::optional<QString>& partKeys,
                      AudioQuality quality) override;
    QStringList coverUrl(const QString& itemId, const QString& albumTitle, const QString& artistText,
                         const QString& coverArtId, CoverType type = CoverType::song) override;

    // Tests set a manual clock (session expiry, starred and creation times).
    void setClock(const Clock* clock) { m_clock = clock; }
    const Clock& clock() const { return *m_clock; }

private:
    // One web-API call: none without the API's path; otherwise the answer.
    QCoro::Task<std::optional<HttpResponse>> call(QString api, QString method, int version, QueryItems params,
                                                  bool post);
    // The sign-in request itself.
    QCoro::Task<bool> signIn();
    // Keeps what a sign-in answered: the sid, the did when one came, the cookies when some came.
    void storeSignIn(const HttpResponse& response);
    // The "data" of the song list (songs, total), none when the Song API is not listed.
    QCoro::Task<std::optional<QJsonObject>> querySongList(qint64 start, qint64 end, QString sortBy, QString sortDirection,
                                                          std::optional<QString> album,
                                                          std::optional<QString> albumArtist,
                                                          std::optional<QString> keyword,
                                                          std::optional<int> ratingFilter,
                                                          std::optional<QString> genre);
    QCoro::Task<PagedResult<Artist>> listArtistsBySearch(int pageSize, int page);
    QCoro::Task<QList<LyricsInfo>> searchServerLyrics(LyricsQuery query);
    QList<Song> readSongs(const QJsonArray& entries) const;
    QList<Artist> readArtists(const QJsonArray& entries) const;
    QString username() const;
    void notifyChanged() const;

    QJsonObject m_apiInfo;
    const Clock* m_clock = &Clock::system();
};

// The cookie text of a sign-in's "set-cookie" values: each value's text before its first ";",
// followed by ";" ("a=1; path=/", "b=2; HttpOnly" -> "a=1;b=2;"). Values may hold several
// header lines joined by "\n".
QString cookiesFromSetCookie(const QList<QByteArray>& values);

} // namespace velorin
