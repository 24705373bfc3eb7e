/*
 * Looks for a song's lyrics at its music server and, when an address is configured, at a custom
 * lyric API. searchLyrics() picks which source goes first, refreshes the song, asks, and turns to
 * the other source if the first answer is unusable. Its access to the program comes through the
 * callbacks of LyricSearchEnvironment.
 */
#include "lyrics/lyric_search.h"

#include "base/logging.h"
#include "base/network_state.h"
#include "lyrics/custom_lyric_api.h"
#include "server/data/song_data.h"
#include "server/music_service.h"
#include "server/music_service_manager.h"
#include "settings/global_settings.h"

namespace velorin {

namespace {

bool blank(const std::optional<QString>& text)
{
    return !text || text->trimmed().isEmpty();
}

bool usable(const QList<LyricsInfo>& hits)
{
    // Only the first hit decides: if its text is blank, the answer is unusable even when later
    // hits carry text.
    return !hits.isEmpty() && !hits.first().lyric.trimmed().isEmpty();
}

// A server's lyric passes the bound a lyric API's does: none is saved or shown past it.
QList<LyricsInfo> withinLyricSize(QList<LyricsInfo> hits)
{
    // Removing an oversized first hit lets the next one take its place.
    hits.removeIf([](const LyricsInfo& hit) {
        if (isSaneLyricSize(hit.lyric))
            return false;
        logWarning(QStringLiteral("歌词过大，已忽略：%1 字符").arg(hit.lyric.size()));
        return true;
    });
    return hits;
}

} // namespace

LyricSearchEnvironment LyricSearchEnvironment::programDefaults()
{
    LyricSearchEnvironment env;
    // The callbacks look things up when they are called, so each search sees the settings and
    // network as they then stand.
    env.serverOf = [](const SongRow& song) { return musicServiceManager().musicServerOf(song.serverId); };
    env.networkUsable = [] { return isNetworkUsable(); };
    env.settings = [] { return GlobalSettings::instance().customApi; };
    env.refreshSong = [](SongRow song) { return refreshSongFromServer(std::move(song)); };
    return env;
}

QCoro::Task<LyricSearchResult> searchLyrics(SongRow song, LyricSearchOptions options, LyricSearchEnvironment env)
{
    std::shared_ptr<MusicService> server = env.serverOf ? env.serverOf(song) : nullptr;
    // A song without a server ends here, even when a lyric API is configured.
    if (!server || !env.networkUsable || !env.networkUsable())
        co_return LyricSearchResult{DataSourceType::none, {}};

    const CustomApiSettings settings = env.settings ? env.settings() : CustomApiSettings{};
    // This also guards the dereference of lyricUrl in askCustom, which runs only when an address
    // is set.
    const bool hasCustom = !blank(settings.lyricUrl);
    DataSourceType source = DataSourceType::server;
    // Without an address `options.source` is ignored, even when it is `none`, and the server is
    // asked.
    if (hasCustom)
        source = options.source ? *options.source
                                : (settings.preferServerApi ? DataSourceType::server : DataSourceType::custom);
    if (source == DataSourceType::none)
        co_return LyricSearchResult{DataSourceType::none, {}};

    // Has to precede the title, artist and ids read below, which come from the refreshed row.
    if (env.refreshSong)
        song = co_await env.refreshSong(std::move(song));

    const QString title = options.title.value_or(song.title);
    const QString artist = options.artist.value_or(song.artists.join(u'/'));
    // Both lambdas are coroutines that capture by reference, so their tasks must be awaited while
    // this frame is alive, as each call below does.
    auto askServer = [&]() -> QCoro::Task<QList<LyricsInfo>> {
        LyricsQuery query;
        query.artist = artist;
        query.limit = options.limit;
        query.mediaSourceId = song.mediaSourceId;
        query.songId = song.id;
        query.title = title;
        // The same query is the key for asking and for noting, so it must be complete by now.
        if (server->answeredWithoutLyrics(query))
            co_return QList<LyricsInfo>{};
        QList<LyricsInfo> hits = withinLyricSize(co_await server->getLyrics(query));
        // Judged after the size filter, so an answer of nothing but oversized lyrics is noted as
        // well.
        if (!usable(hits))
            server->noteAnsweredWithoutLyrics(query);
        co_return hits;
    };
    auto askCustom = [&]() -> QCoro::Task<QList<LyricsInfo>> {
        CustomLyricsRequest request;
        request.album = song.album;
        request.artist = artist;
        request.authentication = settings.authentication;
        request.duration = song.duration;
        request.limit = options.limit;
        request.path = song.path;
        request.title = title;
        request.lyricUrl = *settings.lyricUrl;
        co_return co_await requestCustomLyrics(std::move(request), env.http);
    };

    if (source == DataSourceType::server) {
        QList<LyricsInfo> hits = co_await askServer();
        // The result names the source asked last, even when that one found nothing.
        if (!usable(hits) && hasCustom)
            co_return LyricSearchResult{DataSourceType::custom, co_await askCustom()};
        co_return LyricSearchResult{DataSourceType::server, std::move(hits)};
    }
    QList<LyricsInfo> hits = co_await askCustom();
    if (usable(hits))
        co_return LyricSearchResult{DataSourceType::custom, std::move(hits)};
    co_return LyricSearchResult{DataSourceType::server, co_await askServer()};
}

} // namespace velorin
