#pragma once

#include "base/clock.h"
#include "server/music_service.h"

#include <QJsonArray>
#include <QJsonObject>

namespace velorin {

// What Jellyfin and Emby clients share: the same REST conventions (MediaBrowser authorization
// header, user views as sections, "Items" list replies, paging and sort words). Each operation
// keeps the differences between the two kinds; the ones whose whole request differs are
// implemented by JellyfinService and EmbyService themselves.
class MediaBrowserService : public MusicService {
    Q_OBJECT
public:
    // ---- sign-in (token expiry: 30 minutes after each sign-in) ----
    // Retries once on another host after a connection time-out when the server has several.
    QCoro::Task<bool> login() override;
    QCoro::Task<bool> relogin() override;
    // Probe mode with a base URL; otherwise checks the connection and repairs it.
    QCoro::Task<bool> pingHost(std::optional<QString> baseUrl = std::nullopt) override;
    // Cached in the server configuration; asks the server when forced or when none are cached.
    QCoro::Task<QList<MSSection>> getSections(bool forceRefresh = false) override;

    // ---- status ----
    QCoro::Task<MusicServerInfo> getServerInfo() override;
    // Reads the "RefreshLibrary" task into `status`; failures are printed on the console only.
    QCoro::Task<> getScanStatus(ScanStatus& status);

    // ---- library ----
    QCoro::Task<PagedResult<Song>> getSongs(SongQuery query) override;
    QCoro::Task<PagedResult<Album>> getAlbums(AlbumQuery query) override;
    QCoro::Task<PagedResult<Artist>> getArtists(ArtistQuery query = {}) override;
    QCoro::Task<QList<Genre>> getGenres() override;
    QCoro::Task<std::optional<Playlist>> getPlaylist(QString playlistId) override;
    // The sort options are not used: the playlist's own order.
    QCoro::Task<PagedResult<Song>> getPlaylistSongs(QString playlistId, int page, int pageSize,
                                                    QList<SortOption> sortOptions) override;
    // The whole album at once (page 1, size 0); paging arguments are not used.
    QCoro::Task<PagedResult<Song>> getAlbumSongs(QString albumId, int pageSize = 0, int page = 1) override;
    QCoro::Task<std::optional<Album>> getAlbum(QString albumId) override;
    QCoro::Task<std::optional<Song>> getSong(QString songId) override;
    QCoro::Task<std::optional<Artist>> getArtistInfo(QString artistId) override;
    QCoro::Task<QList<Song>> getSimilarSongs(QString songId, int count = 0) override;
    // No search call of its own: songs and albums 500 at a time, artists in one call, side by side.
    QCoro::Task<SearchResult> serverSearch(QString searchText, SearchOptions options = {}) override;

    // ---- edits ----
    QCoro::Task<bool> deletePlaylist(QString playlistId) override;
    QCoro::Task<bool> deleteItems(QStringList itemIds) override;
    QCoro::Task<bool> star(StarTarget target) override;
    QCoro::Task<bool> unstar(StarTarget target) override;
    // The play start is written in UTC, whatever the local zone.
    QCoro::Task<> scrobble(QString songId, bool submission, qint64 playedAtMs) override;

    // Jellyfin and Emby: "Audio/<id>/stream?…"; covers from the picture path the item was read with
    // ("Items/<id>/Images/Primary?tag=…") at 600 pixels.
    QString streamUrl(const QString& songId, AudioFormat format, const std::optional<QString>& partKeys,
                      AudioQuality quality) override;
    QStringList coverUrl(const QString& itemId, const QString& albumTitle, const QString& artistText,
                         const QString& coverArtId, CoverType type = CoverType::song) override;

    // A request that carries its credentials in the query (Emby's subtitle stream) gets the
    // new token there; every other one gets new headers.
    void renewAuthentication(HttpRequestOptions& request) override;

    // Tests set a manual clock (token expiry, section scan times, starred times).
    void setClock(const Clock* clock) { m_clock = clock; }
    const Clock& clock() const { return *m_clock; }

protected:
    MediaBrowserService(ServerConfig& server, HttpClient* httpClient);

    bool isEmby() const { return kind() == MusicServerType::emby; }
    QString userId() const;
    QString username() const;
    // The selected section key when one is set.
    std::optional<QString> selectedSection() const;
    // The usual request (auth header, request extras) for a path under the base URL.
    HttpRequestOptions request(const QString& path, QueryItems query = {});
    // The extras of playlist create, update, delete and item delete.
    virtual QVariantMap editExtras() { return requestExtra(); }
    // Runs the configuration's change callback, which stores the configuration.
    void notifyChanged() const;
    // An edit succeeded: the servers answer 200 or 204 (and may answer any 2xx).
    static bool editAccepted(const HttpResponse& response) { return response.status >= 200 && response.status < 300; }
    // False when the answer to an add says fewer songs went in than `asked`.
    static bool allSongsAdded(const HttpResponse& response, qsizetype asked);

    // Kind-specific pieces.
    QString songFields() const;
    QString withYearField(const QString& fields) const;
    Song readSong(const QJsonObject& item) const;
    Album readAlbum(const QJsonObject& item) const;
    Artist readArtist(const QJsonObject& item) const;
    Playlist readPlaylist(const QJsonObject& item) const;
    QList<Song> readSongs(const QJsonArray& items) const;

    // Adds the songs, removes the entries, then renames, each only when asked; true when every
    // call was accepted (an empty update sends nothing).
    QCoro::Task<bool> applyPlaylistUpdate(QString playlistId, PlaylistUpdate update);
    // Gives the playlist `name`, touching none of its other fields.
    virtual QCoro::Task<bool> renamePlaylist(QString playlistId, QString name);
    // A playlist listing reply as page 1 of the asked size.
    PagedResult<Playlist> readPlaylistPage(const HttpResponse& response, int pageSize) const;

    // The sign-in request itself, without the host retry.
    QCoro::Task<bool> signIn();

private:
    void storeSignIn(const QJsonObject& reply);
    template <typename T>
    PagedResult<T> emptyPage(int pageSize) const;

    const Clock* m_clock = &Clock::system();
};

// "Items" of a list reply (raises when absent or not a list) and its "TotalRecordCount".
QJsonArray replyItems(const QJsonObject& reply);
std::optional<qint64> replyTotal(const QJsonObject& reply);
// The reply body as an object; raises ReadError for anything else.
QJsonObject replyObject(const HttpResponse& response);
// Every element must be an object.
QJsonObject itemObject(const QJsonValue& item);

// "SortBy" and "SortOrder" of song and album lists; [recentAdd descending] when none is given.
// `albumList` appends ",SortName" to "SortBy".
QueryItems mediaBrowserSortQuery(QList<SortOption> sortOptions, bool albumList);
// "StartIndex" = size × (page − 1).
QString startIndexOf(int page, int pageSize);

} // namespace velorin
