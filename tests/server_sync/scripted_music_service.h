#pragma once

// A client of any kind whose answers a test scripts: a small in-memory library with paging,
// a chosen failure per call, a delay per page and a record of what was asked.

#include "model/unreadable_items.h"
#include "server/errors/server_request_error.h"
#include "server/music_service.h"
#include "server/music_service_manager.h"
#include "support/stub_music_service.h"

#include <QCoro/QCoroTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace velorin::test {

// What one sign-in (or ping) answers: a result, or a failure.
struct Outcome {
    bool result = true;
    std::optional<MSExceptionType> serverError;  // raised as a failed request carrying it
    std::optional<QString> requestError;         // a failed request without a server error
    HttpErrorKind requestErrorKind = HttpErrorKind::connectionError;
    int requestErrorStatus = 0;                  // the answer's status; 0: no answer came
    bool otherError = false;                     // anything else

    static Outcome ok() { return {}; }
    static Outcome refused() { Outcome o; o.result = false; return o; }
    static Outcome server(MSExceptionType type) { Outcome o; o.serverError = type; return o; }
    static Outcome request(const QString& message, HttpErrorKind kind = HttpErrorKind::connectionError, int status = 0)
    {
        Outcome o;
        o.requestError = message;
        o.requestErrorKind = kind;
        o.requestErrorStatus = status;
        return o;
    }
    static Outcome broken() { Outcome o; o.otherError = true; return o; }
};

class ScriptedMusicService : public StubMusicService {
public:
    using StubMusicService::StubMusicService;

    // ---- the script ----
    QList<Outcome> logins;  // in order; the last one repeats; empty: true
    Outcome ping;
    std::function<void(ScriptedMusicService&)> onPing;    // runs before the ping answers
    std::optional<MusicServerInfo> serverInfo;            // stored as the server's info
    bool failServerInfo = false;
    QList<Song> songs;
    QList<Album> albums;
    QList<Artist> artists;
    QList<Playlist> playlists;
    QHash<QString, QList<Song>> playlistSongs;
    bool reportTotals = true;        // pages carry the total, else it is unknown
    int pageDelayMs = 0;             // every song and album page waits this long
    QSet<int> failingSongPages;
    QHash<int, int> unreadableOnPage;  // page: how many of its songs cannot be read
    // Albums, artists, playlists and playlist entries (by item id) that cannot be read: left out
    // as a reader leaves them out, noted with their id unless `unreadableWithoutIds`.
    QSet<QString> unreadableItems;
    bool unreadableWithoutIds = false;
    QSet<int> failingAlbumPages;
    bool failArtists = false;
    std::function<void(int page)> onSongPage;  // runs when a song page is asked for
    std::function<void(int page)> onAlbumPage; // runs when an album page is asked for
    std::function<void(int page)> onArtistPage; // runs when an artist page is asked for
    // Song and album pages answer only once this holds (polled, at most 10 s).
    std::function<bool(int page)> songPagesHeldUntil;
    std::function<bool()> albumPagesHeldUntil;
    std::optional<QString> changeMark;         // the library change mark; none: the kind has none
    // Playlist entries answer only once this many playlist requests were in flight at once (or
    // after 10 s), so a test sees whether the later ones went out meanwhile.
    int playlistsHeldUntilInFlight = 0;
    QHash<QString, int> playlistDelayMs;  // after that, per playlist

    // ---- what was asked ----
    int loginCalls = 0;
    int pingCalls = 0;
    QList<std::optional<QString>> otpCodesSeen;  // the one-time code at each sign-in
    QList<SongQuery> songQueries;
    QList<AlbumQuery> albumQueries;
    QList<ArtistQuery> artistQueries;
    QStringList albumSongRequests;
    int inFlight = 0;
    int maxInFlight = 0;
    int playlistsInFlight = 0;
    int maxPlaylistsInFlight = 0;

    QCoro::Task<bool> login() override
    {
        ++loginCalls;
        const auto credentials = currentCredentials(server());
        otpCodesSeen.append(credentials ? credentials->otpCode : std::nullopt);
        const Outcome outcome = logins.isEmpty() ? Outcome::ok() : logins.at(qMin(loginCalls, int(logins.size())) - 1);
        co_return answer(outcome);
    }
    QCoro::Task<std::optional<QString>> libraryChangeMark(std::optional<QString>) override { co_return changeMark; }
    QCoro::Task<bool> pingHost(std::optional<QString>) override
    {
        ++pingCalls;
        if (onPing)
            onPing(*this);
        co_return answer(ping);
    }
    QCoro::Task<MusicServerInfo> getServerInfo() override
    {
        if (failServerInfo)
            throw serverRequestError(request(), MSErrorInfo(MSExceptionType::serverError), QStringLiteral("status failed"));
        if (serverInfo)
            server().info = serverInfo;
        co_return server().info.value_or(MusicServerInfo{});
    }
    QCoro::Task<PagedResult<Song>> getSongs(SongQuery query) override
    {
        songQueries.append(query);
        if (onSongPage)
            onSongPage(query.page);
        for (int waited = 0; songPagesHeldUntil && !songPagesHeldUntil(query.page) && waited < 10000; waited += 5)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        PagedResult<Song> page
            = co_await slowPage(songs, query.page, query.pageSize, failingSongPages, QStringLiteral("song page failed"));
        // Left out as a reader leaves out what it cannot read.
        for (int n = unreadableOnPage.value(query.page); n > 0 && !page.items.isEmpty(); --n) {
            noteUnreadableItem(QStringLiteral("song"), page.items.takeLast().id, QStringLiteral("scripted"));
            ++page.unreadable;
        }
        co_return page;
    }
    QCoro::Task<PagedResult<Album>> getAlbums(AlbumQuery query) override
    {
        albumQueries.append(query);
        if (onAlbumPage)
            onAlbumPage(query.page);
        for (int waited = 0; albumPagesHeldUntil && !albumPagesHeldUntil() && waited < 10000; waited += 5)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_return leftOutUnreadable(co_await slowPage(albums, query.page, query.pageSize, failingAlbumPages,
                                                      QStringLiteral("album page failed")),
                                    [](const Album& album) { return album.id; });
    }
    QCoro::Task<PagedResult<Artist>> getArtists(ArtistQuery query) override
    {
        artistQueries.append(query);
        if (onArtistPage)
            onArtistPage(query.page);
        if (failArtists)
            throw serverRequestError(request(), MSErrorInfo(MSExceptionType::serverError), QStringLiteral("artist page failed"));
        co_return leftOutUnreadable(pageFor(artists, query.page, query.pageSize), [](const Artist& artist) { return artist.itemId; });
    }
    QCoro::Task<PagedResult<Song>> getAlbumSongs(QString albumId, int, int) override
    {
        albumSongRequests.append(albumId);
        PagedResult<Song> result;
        for (const Song& song : std::as_const(songs))
            if (song.albumId == albumId)
                result.items.append(song);
        result.total = result.items.size();
        co_return result;
    }
    QCoro::Task<PagedResult<Playlist>> getPlaylists(int) override
    {
        PagedResult<Playlist> result;
        result.items = playlists;
        result.total = playlists.size();
        co_return leftOutUnreadable(std::move(result), [](const Playlist& playlist) { return playlist.itemId; });
    }
    QCoro::Task<std::optional<Playlist>> getPlaylist(QString playlistId) override
    {
        for (const Playlist& playlist : std::as_const(playlists))
            if (playlist.itemId == playlistId)
                co_return playlist;
        co_return std::nullopt;
    }
    QCoro::Task<PagedResult<Song>> getPlaylistSongs(QString playlistId, int page, int pageSize, QList<SortOption>) override
    {
        ++playlistsInFlight;
        maxPlaylistsInFlight = qMax(maxPlaylistsInFlight, playlistsInFlight);
        for (int waited = 0; maxPlaylistsInFlight < playlistsHeldUntilInFlight && waited < 10000; waited += 5)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (const int delay = playlistDelayMs.value(playlistId); delay > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(delay));
        --playlistsInFlight;
        co_return leftOutUnreadable(pageFor(playlistSongs.value(playlistId), page, pageSize),
                                    [](const Song& song) { return song.id; });
    }

    template <class T>
    static PagedResult<T> pageOf(const QList<T>& all, int page, int pageSize, bool withTotal = true)
    {
        PagedResult<T> result;
        result.page = page;
        result.pageSize = pageSize;
        if (withTotal)
            result.total = all.size();
        const qsizetype start = qsizetype(qMax(page, 1) - 1) * pageSize;
        if (pageSize <= 0)
            result.items = all;
        else if (start < all.size())
            result.items = all.mid(start, pageSize);
        return result;
    }

private:
    // The page without the items scripted unreadable, noted and counted as a reader does.
    template <class T, class IdOf>
    PagedResult<T> leftOutUnreadable(PagedResult<T> page, IdOf idOf) const
    {
        const UnreadableTally tally;
        page.items.removeIf([&](const T& item) {
            if (!unreadableItems.contains(idOf(item)))
                return false;
            noteUnreadableItem(QStringLiteral("item"), unreadableWithoutIds ? QString() : idOf(item), QStringLiteral("scripted"));
            return true;
        });
        page.unreadable += tally.count();
        page.unreadableIds += tally.ids();
        return page;
    }
    template <class T>
    PagedResult<T> pageFor(const QList<T>& all, int page, int pageSize) const
    {
        return pageOf(all, page, pageSize, reportTotals);
    }
    HttpRequestOptions request() const
    {
        HttpRequestOptions options;
        options.url = QUrl(QStringLiteral("http://127.0.0.1:9/scripted?t=secret-token"));
        return options;
    }
    bool answer(const Outcome& outcome) const
    {
        if (outcome.serverError)
            throw serverRequestError(request(), MSErrorInfo(*outcome.serverError),
                                     QStringLiteral("refused at http://127.0.0.1:9/rest/ping?p=enc:736563726574"));
        if (outcome.requestError) {
            std::optional<HttpResponse> answered;
            if (outcome.requestErrorStatus > 0) {
                answered.emplace();
                answered->status = outcome.requestErrorStatus;
            }
            throw HttpError(outcome.requestErrorKind, *outcome.requestError, request(), answered);
        }
        if (outcome.otherError)
            throw std::runtime_error("scripted failure");
        return outcome.result;
    }
    // A song or album page after the scripted delay; the lists are members, so they outlive the wait.
    template <class T>
    QCoro::Task<PagedResult<T>> slowPage(const QList<T>& all, int page, int pageSize, const QSet<int>& failing,
                                         QString failure)
    {
        co_await busyPage();
        if (failing.contains(page))
            throw serverRequestError(request(), MSErrorInfo(MSExceptionType::serverError), failure);
        co_return pageFor(all, page, pageSize);
    }
    QCoro::Task<> busyPage()
    {
        ++inFlight;
        maxInFlight = qMax(maxInFlight, inFlight);
        if (pageDelayMs > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(pageDelayMs));
        --inFlight;
    }
};

// Makes ScriptedMusicService the client of every kind; `configure` (when set) scripts each new client.
inline std::function<void(ScriptedMusicService&)>& scriptForNewClients()
{
    static std::function<void(ScriptedMusicService&)> configure;
    return configure;
}

inline void registerScriptedServices()
{
    for (MusicServerType kind : {MusicServerType::subsonic, MusicServerType::navidrome, MusicServerType::jellyfin,
                                 MusicServerType::emby, MusicServerType::audioStation, MusicServerType::plex}) {
        registerMusicServiceFactory(kind, [kind](ServerConfig& server, HttpClient* http) {
            auto client = std::make_shared<ScriptedMusicService>(kind, server, http);
            if (scriptForNewClients())
                scriptForNewClients()(*client);
            return client;
        });
    }
}

inline ScriptedMusicService& scripted(const std::shared_ptr<MusicService>& client)
{
    return static_cast<ScriptedMusicService&>(*client);
}

} // namespace velorin::test
