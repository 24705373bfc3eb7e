/*
 * Turns lists of song rows into variant lists and back in the same order; the way back drops
 * entries that cannot be converted, so it may return fewer.
 */
#include "pages/common/song_row_variants.h"

namespace velorin {

QVariantList songRowsToVariant(const QList<SongRow>& songs)
{
    QVariantList out;
    out.reserve(songs.size());
    for (const SongRow& song : songs)
        out.append(QVariant::fromValue(song));
    return out;
}

QList<SongRow> songRowsFromVariant(const QVariantList& songs)
{
    QList<SongRow> out;
    for (const QVariant& song : songs) {
        if (song.canConvert<SongRow>())
            out.append(song.value<SongRow>());
    }
    return out;
}

} // namespace velorin
