#pragma once

#include "app/router/cover_palette.h"
#include "database/artist_row.h"
#include "model/album.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace velorin {

// The neighbours the openers call; the defaults are the program's router, theme and player.
struct ArtistOpenerHooks {
    std::function<bool()> isDark;                    // the current theme is dark
    std::function<void(const QString&)> push;        // pushes a location onto the router
    std::function<void()> closeFullScreenPlayer;     // the artist page shows, not behind the player
};
ArtistOpenerHooks& artistOpenerHooks();

// The location of the artist page: "/artist_info" with the artist's and the palette's parameters.
QString artistInfoLocation(const ArtistRow& artist, const std::optional<CoverPalette>& palette);

// Opens the artist of a song (by its server item id; the playing song when none is given), with
// the palette of the artist's cover. A palette that cannot be made opens the page without colours.
QCoro::Task<> openArtistPage(std::optional<QString> songItemId = std::nullopt);
// Opens an album's artist (its first artist) the same way; an album without artists opens nothing.
QCoro::Task<> openAlbumArtistPage(Album album);
// Opens an artist tile's artist, with the palette of its cached cover when it has one.
QCoro::Task<> openArtistInfo(ArtistRow artist, bool dark, std::optional<QString> coverFile);
// Opens the named route "artistInfo" with the artist's parameters and no palette (TV tiles).
void openArtistInfoNamed(const ArtistRow& artist);

} // namespace velorin
