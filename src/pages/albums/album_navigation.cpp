/*
 * Turns album and song rows into what the rest of the interface needs to open an album or draw its
 * cover. A location is built in two steps: the row becomes a PageInfo, and its JSON form becomes
 * the query of the "/songs" route. The cover requests are plain maps under one set of keys, so a
 * card can take an album or a song's album alike.
 */
#include "album_navigation.h"

#include "app/router/app_router.h"
#include "components/texts/app_texts.h"

namespace velorin {

PageInfo albumSongsPageInfo(const AlbumRow& album, AlbumYearText year)
{
    PageInfo info;
    info.type = QStringLiteral("album");
    info.pageTitle = album.title;
    const bool chinese = AppTexts::chinese();
    // With knownOnly a stored year of 0 or 1970 reads "Unknown" and 1971 reads "1971"; with
    // asStored 1970 stays "1970".
    const bool unknown = year == AlbumYearText::knownOnly && album.year <= 1970;
    info.pageSubTitle = (chinese ? QStringLiteral("年代: ") : QStringLiteral("year: "))
                      + (unknown ? (chinese ? QStringLiteral("未知") : QStringLiteral("Unknown")) : QString::number(album.year));
    info.id = album.id;
    info.isSmartPlaylist = false;
    return info;
}

QString albumSongsLocation(const AlbumRow& album, AlbumYearText year)
{
    return AppRouter::locationOf(QStringLiteral("/songs"), albumSongsPageInfo(album, year).toJson());
}

QString albumArtistLine(const AlbumRow& album)
{
    return album.albumArtistText().value_or(album.artists.join(u'/'));
}

QVariantMap albumCoverRequest(const AlbumRow& album)
{
    return {{QStringLiteral("coverType"), QStringLiteral("album")},
            {QStringLiteral("itemId"), album.id},
            {QStringLiteral("coverArtId"), album.coverArtId},
            {QStringLiteral("title"), album.title},
            {QStringLiteral("album"), album.title},
            {QStringLiteral("artist"), albumArtistLine(album)},
            {QStringLiteral("serverId"), album.serverId}};
}

QVariantMap songAlbumCoverRequest(const SongRow& song)
{
    // The ids and texts are the album's, not the song's; a song without cover art sends an empty
    // coverArtId.
    return {{QStringLiteral("coverType"), QStringLiteral("album")},
            {QStringLiteral("itemId"), song.albumId},
            {QStringLiteral("coverArtId"), song.coverArtId.value_or(QString())},
            {QStringLiteral("title"), song.album},
            {QStringLiteral("album"), song.album},
            {QStringLiteral("artist"), song.albumArtistText().value_or(song.artists.join(u'/'))},
            {QStringLiteral("serverId"), song.serverId}};
}

} // namespace velorin
