/*
 * Flattens a database song row into the item the player works with. A row without a key or with an
 * unknown server kind is refused before anything is copied; after that, missing optional values
 * become plain defaults.
 */
#include "player/to_queue_item.h"

#include <stdexcept>

namespace velorin {
namespace {

QString itemSuffix(const SongRow& row)
{
    const QString path = row.path.value_or(QString());
    if (!path.isEmpty()) {
        const qsizetype dot = path.lastIndexOf(u'.');
        // The dot must come after the last separator of either kind: "a/song.flac" gives "flac",
        // but in "a.b/song" the dot belongs to the folder, so the row's own suffix is tried next.
        const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
        if (dot > slash)
            return path.mid(dot + 1);
    }
    if (row.suffix && !row.suffix->isEmpty())
        return *row.suffix;
    return QStringLiteral("mp3");
}

} // namespace

QueueItem toQueueItem(const SongRow& row)
{
    if (row.rowKey.isEmpty())
        throw std::invalid_argument("song row without a key");
    const auto kind = enumFromName<MusicServerType>(row.serverType);
    if (!kind)
        throw std::invalid_argument("song row of an unknown server kind: " + row.serverType.toStdString());

    QueueItem item;
    item.id = row.rowKey;
    item.serverType = *kind;
    item.serverId = row.serverId;
    item.sectionId = row.sectionId;
    item.itemId = row.id;
    item.title = row.title;
    item.artist = row.artists.join(u'/');
    item.artistIds = row.artistIds.join(u'/');
    item.album = row.album;
    item.albumId = row.albumId;
    item.duration = std::chrono::seconds(row.duration);
    item.suffix = itemSuffix(row);
    item.year = int(row.year.value_or(1970));
    // Only the presence of a starred value matters, not what it holds.
    item.starred = row.starred.has_value();
    item.size = row.size;
    item.path = row.path.value_or(QString());
    if (row.local) {
        item.cachedFilePath = row.local->cachedFilePath;
        item.lyricOffset = int(row.local->lyricOffset.value_or(0));
        // An empty saved lyric is passed over, which leaves item.lyric unset so that the row's own
        // lyric can fill it below.
        if (row.local->savedLyrics && !row.local->savedLyrics->isEmpty())
            item.lyric = row.local->savedLyrics;
    }
    if (!item.lyric)
        item.lyric = row.lyric;
    // No cover id of its own: the album's cover is asked (the row key is an id no server knows).
    item.coverArtId = row.coverArtId.value_or(QString());
    item.albumGain = row.albumGain;
    item.trackGain = row.trackGain;
    item.mediaSourceId = row.mediaSourceId;
    return item;
}

} // namespace velorin
