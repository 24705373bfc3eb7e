/*
 * Turns a song, an album or an artist row into a push of an "/artist_info" location. Songs and
 * albums are first reduced to a server, an artist id and a name; openArtistOf then fetches the
 * record, resolves its cover, derives the palette, hands the record over and pushes. Rows already
 * at hand skip the fetch and the hand-over and go straight to the location. Router, theme and
 * player are reached through one shared set of hooks.
 */
#include "app/artist_navigation/artist_openers.h"
#include "app/artist_navigation/artist_detail_handoff.h"

#include "app/covers/cover_palette_extraction.h"
#include "app/covers/resolve_cover.h"
#include "app/router/app_router.h"
#include "app/router/route_queries.h"
#include "app/shell/full_screen_player_flag.h"
#include "app/theme/app_theme.h"
#include "base/logging.h"
#include "components/texts/app_texts.h"
#include "components/toast/toasts.h"
#include "database/song_store.h"
#include "player/player_service.h"
#include "server/data/artist_data.h"
#include "server/music_service_manager.h"

namespace velorin {

ArtistOpenerHooks& artistOpenerHooks()
{
    // Built on first use and returned by mutable reference, so a replaced hook stays replaced for
    // later calls. A hook may be empty: the openers test each one before calling it.
    static ArtistOpenerHooks hooks{
        [] { return AppTheme::instance().dark(); },
        [](const QString& location) { AppRouter::instance().push(location); },
        [] { FullScreenPlayerFlag::instance().closeFullScreenPlayer(); },
    };
    return hooks;
}

QString artistInfoLocation(const ArtistRow& artist, const std::optional<CoverPalette>& palette)
{
    QVariantMap query = artistRowToQuery(artist);
    if (palette)
        query.insert(coverPaletteToQuery(*palette));
    return AppRouter::locationOf(QStringLiteral("/artist_info"), query);
}

QCoro::Task<> openArtistInfo(ArtistRow artist, bool dark, std::optional<QString> coverFile)
{
    CoverPalette palette;
    palette.isDark = dark;
    // The palette lives in this coroutine's frame, so the reference stays valid through the wait.
    // Without a usable cover only isDark is set, and the page is pushed all the same.
    co_await extractCoverPalette(palette, coverFile);
    if (const auto& push = artistOpenerHooks().push)
        push(artistInfoLocation(artist, palette));
}

void openArtistInfoNamed(const ArtistRow& artist)
{
    if (const auto& push = artistOpenerHooks().push)
        push(artistInfoLocation(artist, std::nullopt));
}

namespace {

// The artist page of one artist, with the palette of the artist's cover; `fallbackName` names
// it when the server's record has no name.
QCoro::Task<> openArtistOf(std::shared_ptr<MusicService> server, QString artistId, std::optional<QString> artistName,
                           QString fallbackName)
{
    // Copied before the first wait, so one opening keeps the same hooks even if they are replaced
    // while it is suspended.
    const ArtistOpenerHooks hooks = artistOpenerHooks();
    const bool dark = hooks.isDark ? hooks.isDark() : false;
    std::optional<ArtistRow> artist;
    {
        // The guard's scope covers the fetch alone; the toast, the cover and the palette come
        // after it has ended.
        LoadingGuard overlay;
        artist = co_await artistDetailExt(server, artistId, artistName);
    }
    if (!artist) {
        showErrorToast(AppTexts::failedToGetArtistInfo());
        co_return;
    }
    QVariantMap query = artistRowToQuery(*artist);
    // Only the query gets the fallback; the row keeps its empty name in the cover request and the
    // hand-over.
    if (artist->name.isEmpty())
        query.insert(QStringLiteral("name"), fallbackName);

    CoverRequest request;
    request.type = CoverType::artist;
    request.id = artist->itemId;
    request.coverArtId = artist->artistImageUrl.value_or(QString());
    request.artist = artist->name;
    const CoverAnswer cover = co_await resolveCover(request);
    CoverPalette palette;
    palette.isDark = dark;
    co_await extractCoverPalette(palette, cover.second);
    query.insert(coverPaletteToQuery(palette));
    if (hooks.push) {
        // Done before the push, because the page may ask for the artist while the push is still
        // running. Without a push hook nothing is stored, as no page would take it.
        handOverArtistDetail(server->server().id(), *artist);
        hooks.push(AppRouter::locationOf(QStringLiteral("/artist_info"), query));
    }
    if (hooks.closeFullScreenPlayer)
        hooks.closeFullScreenPlayer();
}

} // namespace

QCoro::Task<> openArtistPage(std::optional<QString> songItemId)
{
    const std::shared_ptr<MusicService> server = musicServiceManager().currentMusicServer();
    if (!songItemId) {
        QueueControl* controller = PlayerService::instance().queueController();
        // No queue controller counts as nothing playing.
        if (const std::optional<QueueItem> playing = controller ? controller->currentItem() : std::nullopt)
            songItemId = playing->itemId;
    }
    if (!songItemId || !server) {
        logWarning(QStringLiteral("当前歌曲不存在，禁止跳转歌手页面"));
        co_return;
    }
    const std::optional<SongRow> song = co_await songByServerItemId(server->server().id(), *songItemId);
    if (!song) {
        logWarning(QStringLiteral("找不到当前歌曲，禁止跳转歌手页面"));
        co_return;
    }
    QString artistId;
    std::optional<QString> artistName;
    // Album artists win over track artists. value(0) gives an empty id when the id list is shorter
    // than the names; with no artists at all, openArtistOf still runs with an empty id and no
    // name.
    if (!song->albumArtists.isEmpty()) {
        artistId = song->albumArtistIds.value(0);
        artistName = song->albumArtists.first();
    } else if (!song->artists.isEmpty()) {
        artistId = song->artistIds.value(0);
        artistName = song->artists.first();
    }
    co_await openArtistOf(server, artistId, artistName, song->albumArtistText().value_or(song->artists.join(u'/')));
}

QCoro::Task<> openAlbumArtistPage(Album album)
{
    const std::shared_ptr<MusicService> server = musicServiceManager().currentMusicServer();
    if (!server || album.artists.isEmpty()) {
        logWarning(QStringLiteral("专辑没有歌手，禁止跳转歌手页面"));
        co_return;
    }
    co_await openArtistOf(server, album.artistIds.value(0), album.artists.first(), album.artists.join(u'/'));
}

} // namespace velorin
