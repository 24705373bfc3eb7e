#pragma once

#include "base/clock.h"
#include "model/xml_node.h"
#include "server/music_service.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace velorin {

struct PlexUser;

// The client of a Plex Media Server reached through a Plex account. The account's name and
// password go to the account service (plexAccountBaseUrl), which hands out the token and the
// servers the account reaches; the chosen server's connections become the fixed hosts. Every
// media-server request carries the token in the X-Plex-Token header and reads an XML reply.
class PlexService : public MusicService {
    Q_OBJECT
public:
    PlexService(ServerConfig& server, HttpClient* httpClient);
    ~PlexService() override;

    MusicServerType kind() const override { return MusicServerType::plex; }

    // ---- account and server ----
    // Signs in at the account service and stores the token. A server chosen before (hosts and
    // resources present): true. Otherwise the resources providing "server" are stored, the first
    // becomes the default choice, and the call fails with pleaseSelectPlexServer; false when the
    // account reaches no server.
    QCoro::Task<bool> login() override;
    // The same sign-in on a plain client, without the resource list.
    QCoro::Task<bool> relogin() override;
    // Probe mode with a base URL; otherwise connects to the chosen resource's candidates.
    QCoro::Task<bool> pingHost(std::optional<QString> baseUrl = std::nullopt) override;
    // The chosen resource's connection candidates; none while no resource is chosen.
    std::optional<QStringList> selectedResourceCandidates() const;
    // Music sections ("artist"); asks only when forced or when none are stored.
    QCoro::Task<QList<MSSection>> getSections(bool forceRefresh = false) override;
    // The server identity, the selected section's scan state and its track count.
    QCoro::Task<MusicServerInfo> getServerInfo() override;
    QCoro::Task<QList<PlexAgent>> getAgents() override;
    const std::optional<QList<PlexAgent>>& plexAgents() const { return m_agents; }

    // ---- library ----
    QCoro::Task<PagedResult<Song>> getSongs(SongQuery query) override;
    QCoro::Task<PagedResult<Album>> getAlbums(AlbumQuery query) override;
    QCoro::Task<PagedResult<Artist>> getArtists(ArtistQuery query = {}) override;
    QCoro::Task<QList<Genre>> getGenres() override;
    // The whole album (page 1, size 0).
    QCoro::Task<PagedResult<Song>> getAlbumSongs(QString albumId, int pageSize = 0, int page = 1) override;
    QCoro::Task<std::optional<Song>> getSong(QString songId) override;
    QCoro::Task<std::optional<Album>> getAlbum(QString albumId) override;
    // With the similar artists of the first "Related" hub of artists.
    QCoro::Task<std::optional<Artist>> getArtistInfo(QString artistId) override;
    QCoro::Task<PagedResult<FolderEntry>> getFolderItems(int page, std::optional<QString> folderId,
                                                         int pageSize) override;
    QCoro::Task<SearchResult> serverSearch(QString searchText, SearchOptions options = {}) override;

    // ---- playlists and edits ----
    QCoro::Task<PagedResult<Playlist>> getPlaylists(int pageSize = 20) override;
    QCoro::Task<std::optional<Playlist>> getPlaylist(QString playlistId) override;
    // The playlist's own order; the sort options are not used.
    QCoro::Task<PagedResult<Song>> getPlaylistSongs(QString playlistId, int page, int pageSize,
                                                    QList<SortOption> sortOptions) override;
    QCoro::Task<std::optional<QString>> createPlaylist(QString name) override;
    // Adds, then removes (entry ids are the songs' removeId), then renames; true only when
    // every asked change was sent and accepted. The first failure is raised.
    QCoro::Task<bool> updatePlaylist(QString playlistId, PlaylistUpdate update) override;
    QCoro::Task<bool> deletePlaylist(QString playlistId) override;
    QCoro::Task<bool> deleteItems(QStringList itemIds) override;
    // Plex's scale of 0 to 10; a favourite is rated 10.
    QCoro::Task<bool> setRating(int rating, RatingTarget target) override;
    QCoro::Task<bool> star(StarTarget target) override;
    QCoro::Task<bool> unstar(StarTarget target) override;
    QCoro::Task<> scrobble(QString songId, bool submission, qint64 playedAtMs) override;
    // The song's lyric streams (from its mediaSourceId) as LRC, in stream order; a stream that
    // fails is left out.
    QCoro::Task<QList<LyricsInfo>> getLyrics(LyricsQuery query) override;

    QString streamUrl(const QString& songId, AudioFormat format, const std::optional<QString>& partKeys,
                      AudioQuality quality) override;
    QStringList coverUrl(const QString& itemId, const QString& albumTitle, const QString& artistText,
                         const QString& coverArtId, CoverType type = CoverType::song) override;

    // Tests set a manual clock (favourites without a rating time, missing dates).
    void setClock(const Clock* clock) { m_clock = clock; }

private:
    HttpRequestOptions mediaRequest(const QString& path, QueryItems query = {}, QByteArray method = "GET");
    HttpRequestOptions accountRequest(const QString& path, QueryItems query = {}, QByteArray method = "GET");
    // Sends and reads the reply's root element.
    QCoro::Task<XmlNode> sendForXml(HttpRequestOptions request);
    void storeSignIn(const PlexUser& user);
    void notifyChanged() const;
    // The selected section key after making sure sections are known; "" without one.
    QCoro::Task<QString> sectionKeyAfterLookup();
    QCoro::Task<QString> machineIdentifier();
    QCoro::Task<std::optional<LyricsInfo>> lyricOfStream(QString streamId, QString title, QString artist);
    QString playlistUri(const QStringList& songIds, const QString& machine) const;
    QString owner() const;

    const Clock* m_clock = &Clock::system();
    std::optional<QList<PlexAgent>> m_agents;
};

// LRC text of a lyric element's lines: "[mm:ss.SSS] " + the lines' span texts, joined with "\n".
// Minutes are total minutes. A "startOffset" that is not a decimal integer throws ReadError.
QString plexLyricsToLrc(const XmlNode& lyricElement);

// Registers PlexService as the client of the kind plex (serviceFor).
void registerPlexService();

} // namespace velorin
