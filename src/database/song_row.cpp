/*
 * Converts songs between server records, the column maps of the song and local_song tables, and
 * JSON. Server records enter through fromServer and stored rows through fromRow, and both end in
 * the one constructor that settles the row key. toRow is the single source of the stored columns:
 * save and toJson both start from it. The local state is a separate row under the same key, either
 * read from the joined query row or fetched later by attachLocalSong. Sort keys are derived from
 * title, artists and album, so they have to be computed again after one of these changes.
 */
#include "database/song_row.h"

#include "database/local_song_store.h"
#include "database/row_values.h"
#include "database/schema.h"
#include "model/pinyin.h"
#include "model/text_bounds.h"

#include <QJsonValue>

namespace velorin {

namespace {

// The local_song columns that a song query adds by join. _id is left out because the song's own
// _id already stands in the row, and LocalSongRow::fromRow reads that one. A new local column
// belongs here, in both LocalSongRow conversions and in SongRowReader.
const QStringList kLocalSongColumns = {"cached_file_path", "recommend_date", "last_queue_order", "lyric_offset",
                                       "saved_lyrics", "last_play_progress"};

// An empty list becomes a null value instead of list text. toRow uses this for the album artist
// columns only; artist and artist_id go through toListText even when empty.
QVariant listOrNull(const QStringList& list)
{
    return list.isEmpty() ? QVariant() : QVariant(toListText(list));
}

} // namespace

// Names each stored column even when its value is absent, so a replacing insert writes the whole
// state. cacheFileSize and cacheFileSuffix live in memory and are left out.
SqlRow LocalSongRow::toRow() const
{
    return {
        {"_id", id},
        {"cached_file_path", optionalValue(cachedFilePath)},
        {"recommend_date", optionalValue(recommendDate)},
        {"last_queue_order", optionalValue(lastQueueOrder)},
        {"lyric_offset", optionalValue(lyricOffset)},
        {"saved_lyrics", optionalValue(savedLyrics)},
        {"last_play_progress", optionalValue(lastPlayProgress)},
    };
}

LocalSongRow LocalSongRow::fromRow(const SqlRow& row)
{
    LocalSongRow local;
    local.id = column::requiredText(row, "_id");
    local.cachedFilePath = column::optionalText(row, "cached_file_path");
    local.recommendDate = column::optionalText(row, "recommend_date");
    local.lastQueueOrder = column::optionalInt(row, "last_queue_order");
    local.lyricOffset = column::optionalInt(row, "lyric_offset");
    local.savedLyrics = column::optionalText(row, "saved_lyrics");
    local.lastPlayProgress = column::optionalInt(row, "last_play_progress");
    return local;
}

// The base Song is built first, so the names passed to rowKeyOf are the members already filled
// from it; the parameter `song` has been moved from by then.
SongRow::SongRow(Song song, QString key, std::optional<QString> sync, std::optional<QString> folder)
    : Song(std::move(song))
    , rowKey(key.isEmpty() ? rowKeyOf(serverType, serverId, sectionId, id) : std::move(key))
    , syncId(std::move(sync))
    , folderId(std::move(folder))
{
}

SongRow SongRow::fromServer(const Song& song, std::optional<QString> syncId)
{
    // Works on a copy, since the caller's song is const. Bounding comes before construction so
    // that the default key is made from the same field values the row will hold.
    Song bounded = song;
    boundRecordTexts(bounded);
    return SongRow(std::move(bounded), QString(), std::move(syncId));
}

// SongRowReader::read is the fast twin of this method: it reads the same fields in the same order,
// so a change here has to be made there too.
SongRow SongRow::fromRow(const SqlRow& row)
{
    Song song;
    const QString key = column::requiredText(row, "_id");
    song.serverType = column::requiredText(row, "server_type");
    song.serverId = column::requiredText(row, "server_id");
    song.sectionId = column::requiredText(row, "section_id");
    song.id = column::requiredText(row, "item_id");
    song.title = column::requiredText(row, "title");
    song.album = column::requiredText(row, "album");
    song.artists = fromListText(row.value("artist"));
    song.albumArtists = fromListText(row.value("album_artist"));
    song.discNumber = column::optionalInt(row, "disc_number");
    song.discSubtitle = column::optionalText(row, "disc_subtitle");
    song.track = column::optionalInt(row, "track");
    song.year = column::optionalInt(row, "year");
    song.coverArtId = column::optionalText(row, "cover_art_id");
    song.size = column::requiredInt(row, "size");
    song.contentType = column::optionalText(row, "content_type");
    song.suffix = column::optionalText(row, "suffix");
    song.starred = parseDateText(row.value("starred"));
    song.duration = column::requiredInt(row, "duration");
    song.bitRate = column::requiredInt(row, "bit_rate");
    song.path = column::optionalText(row, "path");
    song.playCount = column::requiredInt(row, "play_count");
    song.createTime = parseDateText(row.value("create_time"));
    song.albumId = column::requiredText(row, "album_id");
    song.artistIds = fromListText(row.value("artist_id"));
    song.albumArtistIds = fromListText(row.value("album_artist_id"));
    song.type = column::requiredText(row, "type");
    song.lastPlayTime = parseDateText(row.value("last_play_time"));
    song.lyric = column::optionalText(row, "lyric");
    song.rating = column::intOrZero(row, "rating");
    song.albumPeak = column::realOrZero(row, "album_peak");
    song.trackPeak = column::realOrZero(row, "track_peak");
    song.albumGain = column::realOrZero(row, "album_gain");
    song.trackGain = column::realOrZero(row, "track_gain");
    song.mediaSourceId = column::optionalText(row, "media_source_id");
    // Joined from a playlist's relation rows.
    song.removeId = column::optionalText(row, "remove_id");

    // A non-empty stored key is kept as it is; only an empty one makes the constructor derive the
    // default key.
    SongRow result(std::move(song), key, column::optionalText(row, "sync_id"), column::optionalText(row, "folder_id"));
    // The joined row serves for both tables. When the query joined no local columns, the local
    // state is still attached, with just its id set.
    result.local = LocalSongRow::fromRow(row);
    // The stored title_alpha, artist_alpha and album_alpha are not read; the keys are made afresh
    // from the texts.
    result.computeSortKeys();
    return result;
}

// removeId is not written, as it comes from a playlist's relation rows. The sort keys go out as
// they stand, so computeSortKeys has to run beforehand if they are to match the texts.
SqlRow SongRow::toRow() const
{
    return {
        {"_id", rowKey},
        {"server_type", serverType},
        {"server_id", serverId},
        {"section_id", sectionId},
        {"item_id", id},
        {"title", title},
        {"album", album},
        {"artist", toListText(artists)},
        {"album_artist", listOrNull(albumArtists)},
        {"disc_number", optionalValue(discNumber)},
        {"disc_subtitle", optionalValue(discSubtitle)},
        {"track", optionalValue(track)},
        {"year", optionalValue(year)},
        {"cover_art_id", optionalValue(coverArtId)},
        {"size", size},
        {"content_type", optionalValue(contentType)},
        {"suffix", optionalValue(suffix)},
        {"starred", dateValue(starred)},
        {"duration", duration},
        {"bit_rate", bitRate},
        {"path", optionalValue(path)},
        {"play_count", playCount},
        {"create_time", dateValue(createTime)},
        {"album_id", albumId},
        {"artist_id", toListText(artistIds)},
        {"album_artist_id", listOrNull(albumArtistIds)},
        {"type", type},
        {"last_play_time", dateValue(lastPlayTime)},
        {"lyric", optionalValue(lyric)},
        {"rating", rating},
        {"title_alpha", optionalValue(titleAlpha)},
        {"artist_alpha", optionalValue(artistAlpha)},
        {"album_alpha", optionalValue(albumAlpha)},
        {"sync_id", optionalValue(syncId)},
        {"album_peak", albumPeak},
        {"track_peak", trackPeak},
        {"album_gain", albumGain},
        {"track_gain", trackGain},
        {"folder_id", optionalValue(folderId)},
        {"media_source_id", optionalValue(mediaSourceId)},
    };
}

QJsonObject SongRow::toJson() const
{
    QJsonObject json = QJsonObject::fromVariantMap(toRow());
    // Both keys are inserted in every case, with JSON null when there is no local row or no value.
    json.insert("cached_file_path", local && local->cachedFilePath ? QJsonValue(*local->cachedFilePath) : QJsonValue());
    json.insert("recommend_date", local && local->recommendDate ? QJsonValue(*local->recommendDate) : QJsonValue());
    return json;
}

SongRow& SongRow::computeSortKeys()
{
    // Padding makes numbers compare by value: as plain text "10" would sort before "2".
    titleAlpha = pinyinSortKey(padDigitRuns(title));
    artistAlpha = pinyinSortKey(artists.join(QLatin1Char('/')));
    albumAlpha = pinyinSortKey(album);
    return *this;
}

std::optional<QString> SongRow::albumArtistText() const
{
    if (albumArtists.isEmpty())
        return std::nullopt;
    return albumArtists.join(QLatin1Char('/'));
}

QCoro::Task<qint64> SongRow::save() const
{
    auto db = requireAppDatabase();
    // Both rows are built before the first co_await, so the writes use one snapshot and the object
    // is not touched after a suspension.
    const SqlRow song = toRow();
    const std::optional<SqlRow> localRow = local ? std::optional<SqlRow>(local->toRow()) : std::nullopt;
    const qint64 id = co_await db->insert("song", song, ConflictAlgorithm::replace);
    if (localRow)
        co_await db->insert("local_song", *localRow, ConflictAlgorithm::replace);
    co_return id;
}

QCoro::Task<> SongRow::attachLocalSong()
{
    // A state that is already attached wins over the stored one, so unsaved changes in it are
    // kept.
    if (local)
        co_return;
    const QString key = rowKey;
    std::optional<LocalSongRow> stored = co_await localSongById(key);
    if (!stored) {
        // The empty state gets the key at once, so that a later save() stores it under this song.
        stored = LocalSongRow();
        stored->id = key;
    }
    // This writes to the object after a suspension, so the SongRow must outlive the task.
    local = std::move(stored);
}

// For alias "b" the result begins "b.cached_file_path,b.recommend_date", with no comma at either
// end; the query supplies the one before it.
QString localSongColumns(const QString& alias)
{
    QStringList parts;
    for (const QString& c : kLocalSongColumns)
        parts << alias + QLatin1Char('.') + c;
    return parts.join(QLatin1Char(','));
}

SongRow songFromRow(const SqlRow& row)
{
    return SongRow::fromRow(row);
}

// The row carries no sync id; SongFromServerSync is the variant that tags it.
SongRow songFromServer(const Song& song)
{
    return SongRow::fromServer(song);
}

} // namespace velorin
