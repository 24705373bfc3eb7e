/*
 * Implements the music service's operations as coroutines that finish with false, nothing or an
 * empty page, without sending a request. The kind given to the constructor is the one piece of
 * state added to the base class. A test class derives from it and overrides what it needs, as
 * StreamingService does for stream URLs, songs and lyrics, while the other operations keep their
 * empty answers.
 */
#pragma once

#include "server/music_service.h"

namespace velorin::test {

// A client of a given kind whose operations answer nothing; tests override what they use.
class StubMusicService : public MusicService {
public:
    StubMusicService(MusicServerType kind, ServerConfig& server, HttpClient* httpClient);
    ~StubMusicService() override;

    MusicServerType kind() const override { return m_kind; }

    // The co_return is what makes this a coroutine, though it awaits nothing. A test that needs a
    // login to succeed has to override it.
    QCoro::Task<bool> login() override { co_return false; }
    QCoro::Task<bool> pingHost(std::optional<QString>) override { co_return false; }
    QCoro::Task<MusicServerInfo> getServerInfo() override { co_return MusicServerInfo{}; }
    // The empty braces give a default PagedResult, so a caller sees an ordinary result and no
    // exception.
    QCoro::Task<PagedResult<Song>> getSongs(SongQuery) override { co_return {}; }
    QCoro::Task<PagedResult<Album>> getAlbums(AlbumQuery) override { co_return {}; }
    QCoro::Task<PagedResult<Artist>> getArtists(ArtistQuery) override { co_return {}; }
    QCoro::Task<std::optional<Album>> getAlbum(QString) override { co_return std::nullopt; }
    QCoro::Task<PagedResult<Song>> getAlbumSongs(QString, int, int) override { co_return {}; }
    QCoro::Task<std::optional<Artist>> getArtistInfo(QString) override { co_return std::nullopt; }
    QCoro::Task<PagedResult<Playlist>> getPlaylists(int) override { co_return {}; }
    QCoro::Task<std::optional<Playlist>> getPlaylist(QString) override { co_return std::nullopt; }
    QCoro::Task<PagedResult<Song>> getPlaylistSongs(QString, int, int, QList<SortOption>) override { co_return {}; }
    QCoro::Task<std::optional<Song>> getSong(QString) override { co_return std::nullopt; }
    QCoro::Task<QList<Genre>> getGenres() override { co_return {}; }
    QCoro::Task<QList<LyricsInfo>> getLyrics(LyricsQuery) override { co_return {}; }
    QCoro::Task<SearchResult> serverSearch(QString, SearchOptions) override { co_return {}; }
    // The change is reported as not made, again without an exception, so code that handles a
    // thrown error is not exercised by this.
    QCoro::Task<bool> star(StarTarget) override { co_return false; }
    QCoro::Task<bool> unstar(StarTarget) override { co_return false; }
    QCoro::Task<std::optional<QString>> createPlaylist(QString) override { co_return std::nullopt; }
    QCoro::Task<bool> updatePlaylist(QString, PlaylistUpdate) override { co_return false; }
    QCoro::Task<bool> deletePlaylist(QString) override { co_return false; }
    // Not a coroutine: the empty string comes back at once.
    QString streamUrl(const QString&, AudioFormat, const std::optional<QString>&, AudioQuality) override { return {}; }
    QStringList coverUrl(const QString&, const QString&, const QString&, const QString&, CoverType) override
    {
        return {};
    }

private:
    // Set by the constructor and not changed afterwards in this class.
    MusicServerType m_kind;
};

// A Subsonic stub for the server: the client maker CurrentServerFixture takes.
std::shared_ptr<MusicService> makeStubSubsonic(ServerConfig& server, HttpClient* httpClient);

} // namespace velorin::test
