/*
 * Renders an album as text for display and derives its sort keys from title and artists.
 */
#include "model/album.h"

#include "model/pinyin.h"
#include "model/text_form.h"

namespace velorin {

QString Album::toString() const
{
    return TextForm(QStringLiteral("Album{"), QStringLiteral("}"))
        .add("id", id)
        .add("title", title)
        .addJoined("artists", artists)
        .add("year", year)
        .add("coverArtId", coverArtId)
        .add("duration", duration)
        .add("createdTime", createdTime)
        .addJoined("artistIds", artistIds)
        .add("songCount", songCount)
        .text();
}

Album& computeAlbumSortKeys(Album& album)
{
    album.titleAlpha = pinyinSortKey(album.title);
    // Joined without a separator, so the artists "A" and "B" are keyed as "AB". The keys do not
    // follow later changes to the album; call this again after changing the title or artists.
    album.artistAlpha = pinyinSortKey(album.artists.join(QString()));
    return album;
}

} // namespace velorin
