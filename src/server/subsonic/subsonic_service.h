#pragma once

#include "server/subsonic/subsonic_family_service.h"

#include <QSet>

namespace velorin {

// The client of a Subsonic-compatible server: GETs under "rest/" signed with the
// authentication query, answers in the XML envelope that the Subsonic interceptor has checked.
// No re-login: a refused token switches the credentials to the legacy password form instead.
class SubsonicService : public SubsonicFamilyService {
    Q_OBJECT
public:
    // Top songs asked for per page: the one piece of a token login, each page of a legacy one.
    static constexpr int kTopSongsPerPage = 5000;
    static constexpr int kMaxRandomSongs = 500;
    static constexpr int kSearchAllCount = 500;
    // Characters of songIdToAdd / songIndexToRemove parts one updatePlaylist GET carries: many
    // servers refuse request lines past 4 KB, and a long list goes in as few GETs as fit.
    static constexpr int kUpdateQueryBudget = 3000;

    SubsonicService(ServerConfig& server, HttpClient* httpClient, QObject* parent = nullptr,
                    const Clock& clock = Clock::system());

    MusicServerType kind() const override { return MusicServerType::subsonic; }

    // The server announced the OpenSubsonic extensions: the library pages are then asked in JSON.
    bool speaksOpenSubsonic() const { return m_openSubsonic; }

    // pingHost without a base URL.
    QCoro::Task<bool> login() override;
    QCoro::Task<MusicServerInfo> getServerInfo() override;
    // getIndexes' lastModified; the newest album's id where the server gives no such time.
    QCoro::Task<std::optional<QString>> libraryChangeMark(std::optional<QString> known) override;

    QCoro::Task<PagedResult<Song>> getSongs(SongQuery query) override;
    QCoro::Task<PagedResult<Album>> getAlbums(AlbumQuery query) override;
    QCoro::Task<PagedResult<Artist>> getArtists(ArtistQuery query = {}) override;
    // getArtists' one reply, read as a stream a page at a time beside the UI loop.
    QCoro::Task<UnreadableItems> forEachArtistPage(int pageSize, ArtistPageSink take) override;
    QCoro::Task<std::optional<Album>> getAlbum(QString albumId) override;
    QCoro::Task<PagedResult<Song>> getAlbumSongs(QString albumId, int pageSize = 0, int page = 1) override;
    QCoro::Task<std::optional<Artist>> getArtistInfo(QString artistId) override;
    QCoro::Task<PagedResult<Playlist>> getPlaylists(int pageSize = 20) override;
    QCoro::Task<std::optional<Playlist>> getPlaylist(QString playlistId) override;
    QCoro::Task<PagedResult<Song>> getPlaylistSongs(QString playlistId, int page, int pageSize,
                                                    QList<SortOption> sortOptions) override;
    QCoro::Task<std::optional<Song>> getSong(QString songId) override;
    QCoro::Task<QList<Genre>> getGenres() override;
    QCoro::Task<QList<Song>> getSimilarSongs(QString songId, int count = 0) override;
    QCoro::Task<QList<LyricsInfo>> getLyrics(LyricsQuery query) override;
    QCoro::Task<SearchResult> serverSearch(QString searchText, SearchOptions options = {}) override;

    QCoro::Task<> scrobble(QString songId, bool submission, qint64 playedAtMs) override;
    QCoro::Task<bool> setRating(int rating, RatingTarget target) override;
    QCoro::Task<std::optional<QString>> createPlaylist(QString name) override;
    // Additions, then removals (highest position first, so the others keep their places), in
    // batches of 20; a name goes with every batch, or alone as a rename.
    QCoro::Task<bool> updatePlaylist(QString playlistId, PlaylistUpdate update) override;
    QCoro::Task<bool> deletePlaylist(QString playlistId) override;

protected:
    // Notes whether the server announces OpenSubsonic.
    void checkSubsonicApiAnswer(const HttpResponse& response) override;
    // A server that was not there when the program started was never asked whether it takes
    // tokens: a refusal of the token form (code 41, or 10 from servers that do not know its
    // parameters) lets the check's ping decide, as at a sign-in.
    QCoro::Task<bool> passwordFormLearned(std::exception_ptr failure) override;

private:
    QCoro::Task<HttpResponse> get(QString path, QueryItems query = {});
    // A GET of a method that not every server has; none when the server lacks it.
    QCoro::Task<std::optional<HttpResponse>> getOptional(QString method, QueryItems query);
    // The same GET asked in the JSON form of the API.
    QCoro::Task<HttpResponse> getJson(QString path, QueryItems query);
    QCoro::Task<HttpResponse> albumList(QueryItems query, bool json);
    // Every artist in one reply: getArtists, or getIndexes on a music-tag server.
    QCoro::Task<HttpResponse> artistList();
    QList<Song> songsIn(const std::optional<HttpResponse>& response, QLatin1String elementName);
    // The songs of the reply with the count of those left out as unreadable.
    QCoro::Task<PagedResult<Song>> songsOf(QString path, QueryItems query, QLatin1String elementName);
    QCoro::Task<PagedResult<Song>> topSongsOfArtist(QString artistId, int page);
    // The library's songs, a page of the empty search, read off the UI thread; counts the
    // songs left out as unreadable.
    QCoro::Task<PagedResult<Song>> librarySongPage(SearchOptions options, int page, int pageSize);

    bool m_openSubsonic = false;
    // The methods (and list types) the server said it lacks: not asked again by this client.
    QSet<QString> m_missingMethods;
    // getPlaylist's reply holds the entries too: a read of the same playlist's songs right after
    // it (a playlist's synchronisation asks for both) takes them from there, once. An edit of
    // the playlist drops them.
    struct HeldEntries {
        QString playlistId;
        QList<Song> entries;
        qint64 unreadable = 0;
        QStringList unreadableIds;
        qint64 atMs = 0;
    };
    std::optional<HeldEntries> m_heldEntries;
};

} // namespace velorin
