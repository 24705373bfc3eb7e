/*
 * Reads song rows directly from the columns of a running SQLite statement. The constructor maps
 * each field to a column number once, and read() then turns the statement's current row into a
 * SongRow. Values of the expected storage type take a short path, while the remaining cases are
 * handed to the map readers that SongRow::fromRow uses, which keeps results and errors alike.
 * Texts, parsed lists and sort keys of earlier rows are kept in the reader, so it should live for
 * one whole run through the rows. readAll wraps the complete cycle of binding, stepping, reading
 * and resetting.
 */
#include "database/song_row_reader.h"

#include "database/row_values.h"
#include "model/pinyin.h"

#include <sqlite3.h>

#include <algorithm>

namespace velorin {

namespace {

// The column names of SongRowReader::Field, in its order.
constexpr std::array<const char*, SongRowReader::fieldCount> kNames = {
    "_id", "server_type", "server_id", "section_id", "item_id", "title", "album", "artist", "album_artist",
    "disc_number", "disc_subtitle", "track", "year", "cover_art_id", "size", "content_type", "suffix", "starred",
    "duration", "bit_rate", "path", "play_count", "create_time", "album_id", "artist_id", "album_artist_id", "type",
    "last_play_time", "lyric", "rating", "album_peak", "track_peak", "album_gain", "track_gain", "media_source_id",
    "remove_id", "sync_id", "folder_id", "cached_file_path", "recommend_date", "last_queue_order", "lyric_offset",
    "saved_lyrics", "last_play_progress",
};

} // namespace

// Keeps a reference, so the statement must outlive the reader; each step of the statement moves
// the reader to the next row. Field values index both kNames and m_columns, so a new field needs
// its name at the same position in kNames.
SongRowReader::SongRowReader(const SqliteStatement& statement)
    : m_statement(statement)
{
    m_columns.fill(-1);
    const int count = statement.columnCount();
    for (int column = 0; column < count; ++column) {
        const QString name = statement.columnName(column);
        for (int field = 0; field < fieldCount; ++field)
            // of two columns with one name the later one wins, as in the row map
            if (name == QLatin1String(kNames[size_t(field)]))
                m_columns[size_t(field)] = column;
    }
}

// A column that the statement lacks gives an empty map, so the map readers meet it as they would
// in a full row map: as a missing name.
SqlRow SongRowReader::cell(Field field) const
{
    const int column = m_columns[size_t(field)];
    const QString name = QString::fromLatin1(kNames[size_t(field)]);
    return column < 0 ? SqlRow() : SqlRow{{name, m_statement.columnValue(column)}};
}

// For TEXT values only; callers check the type first. The field number selects the slot in which
// the previous value is remembered, so fields do not disturb each other's sharing.
QString SongRowReader::text(Field field, int column)
{
    return m_texts.text(m_statement, column, int(field));
}

QString SongRowReader::requiredText(Field field)
{
    const int column = m_columns[size_t(field)];
    // SQLite types belong to values, not columns, so the type is checked on each row.
    if (column >= 0 && m_statement.columnType(column) == SQLITE_TEXT)
        return text(field, column);
    // Missing, NULL and differently typed values end here, so conversion or failure is decided in
    // one place. The local variable `column` does not hide the namespace, because a name before ::
    // is looked up only among namespaces and types.
    return column::requiredText(cell(field), QString::fromLatin1(kNames[size_t(field)]));
}

std::optional<QString> SongRowReader::optionalText(Field field)
{
    const int column = m_columns[size_t(field)];
    if (column < 0)
        return std::nullopt;
    // NULL and a missing column both mean absent; a number in a text column is left to the map
    // reader.
    switch (m_statement.columnType(column)) {
    case SQLITE_NULL: return std::nullopt;
    case SQLITE_TEXT: return text(field, column);
    default: return column::optionalText(cell(field), QString::fromLatin1(kNames[size_t(field)]));
    }
}

qint64 SongRowReader::requiredInt(Field field)
{
    const int column = m_columns[size_t(field)];
    if (column >= 0 && m_statement.columnType(column) == SQLITE_INTEGER)
        return m_statement.columnInt64(column);
    return column::requiredInt(cell(field), QString::fromLatin1(kNames[size_t(field)]));
}

std::optional<qint64> SongRowReader::optionalInt(Field field)
{
    const int column = m_columns[size_t(field)];
    if (column < 0)
        return std::nullopt;
    switch (m_statement.columnType(column)) {
    case SQLITE_NULL: return std::nullopt;
    case SQLITE_INTEGER: return m_statement.columnInt64(column);
    default: return column::optionalInt(cell(field), QString::fromLatin1(kNames[size_t(field)]));
    }
}

double SongRowReader::realOrZero(Field field)
{
    const int column = m_columns[size_t(field)];
    if (column < 0)
        return 0.0;
    switch (m_statement.columnType(column)) {
    case SQLITE_NULL: return 0.0;
    case SQLITE_FLOAT: return m_statement.columnDouble(column);
    // A whole number may be held as INTEGER: a gain stored as 3 is read as 3.0.
    case SQLITE_INTEGER: return double(m_statement.columnInt64(column));
    default: return column::realOrZero(cell(field), QString::fromLatin1(kNames[size_t(field)]));
    }
}

// Parses a list only when its text differs from the last one seen in this field. An album's songs
// in a row with the same artist text thus share one parsed list.
QStringList SongRowReader::listText(Field field)
{
    const int column = m_columns[size_t(field)];
    if (column < 0 || m_statement.columnType(column) == SQLITE_NULL)
        return {};
    if (m_statement.columnType(column) != SQLITE_TEXT)
        return fromListText(cell(field).value(QString::fromLatin1(kNames[size_t(field)])));
    const QString listText = text(field, column);
    // the previous row's list when the text is the same (text() then shares its string)
    QString& source = m_lastListText[size_t(field)];
    // Compares string storage, not characters, which is cheap. Because `source` holds its own
    // reference, that storage cannot be reused for another text meanwhile. Equal texts in separate
    // storage only cost another parse. The null check covers the first row.
    if (source.isNull() || !listText.isSharedWith(source)) {
        source = listText;
        m_lastList[size_t(field)] = fromListText(listText);
    }
    return m_lastList[size_t(field)];
}

std::optional<QDateTime> SongRowReader::date(Field field)
{
    const int column = m_columns[size_t(field)];
    // An invalid QVariant stands for the missing value, so parseDateText decides the result here
    // too.
    if (column < 0 || m_statement.columnType(column) == SQLITE_NULL)
        return parseDateText(QVariant());
    return parseDateText(m_statement.columnValue(column));
}

SongRow SongRowReader::read()
{
    // the fields in the order SongRow::fromRow reads them, so a bad row fails on the same column
    Song song;
    // The bare names passed to the read methods are Field enumerators, not members of the song.
    const QString key = requiredText(id);
    song.serverType = requiredText(serverType);
    song.serverId = requiredText(serverId);
    song.sectionId = requiredText(sectionId);
    song.id = requiredText(itemId);
    song.title = requiredText(title);
    song.album = requiredText(album);
    song.artists = listText(artist);
    song.albumArtists = listText(albumArtist);
    song.discNumber = optionalInt(discNumber);
    song.discSubtitle = optionalText(discSubtitle);
    song.track = optionalInt(track);
    song.year = optionalInt(year);
    song.coverArtId = optionalText(coverArtId);
    song.size = requiredInt(size);
    song.contentType = optionalText(contentType);
    song.suffix = optionalText(suffix);
    song.starred = date(starred);
    song.duration = requiredInt(duration);
    song.bitRate = requiredInt(bitRate);
    song.path = optionalText(path);
    song.playCount = requiredInt(playCount);
    song.createTime = date(createTime);
    song.albumId = requiredText(albumId);
    song.artistIds = listText(artistId);
    song.albumArtistIds = listText(albumArtistId);
    song.type = requiredText(type);
    song.lastPlayTime = date(lastPlayTime);
    song.lyric = optionalText(lyric);
    song.rating = optionalInt(rating).value_or(0);
    song.albumPeak = realOrZero(albumPeak);
    song.trackPeak = realOrZero(trackPeak);
    song.albumGain = realOrZero(albumGain);
    song.trackGain = realOrZero(trackGain);
    song.mediaSourceId = optionalText(mediaSourceId);
    song.removeId = optionalText(removeId);

    // Read into locals first, because C++ leaves the evaluation order of call arguments open; this
    // way sync_id is always read before folder_id.
    const std::optional<QString> sync = optionalText(syncId);
    const std::optional<QString> folder = optionalText(folderId);
    SongRow result(std::move(song), key, sync, folder);
    LocalSongRow local;
    // The local state takes the song's key and is attached even if all its columns are absent, as
    // in SongRow::fromRow.
    local.id = key;
    local.cachedFilePath = optionalText(cachedFilePath);
    local.recommendDate = optionalText(recommendDate);
    local.lastQueueOrder = optionalInt(lastQueueOrder);
    local.lyricOffset = optionalInt(lyricOffset);
    local.savedLyrics = optionalText(savedLyrics);
    local.lastPlayProgress = optionalInt(lastPlayProgress);
    result.local = std::move(local);
    // SongRow::computeSortKeys, with the keys of the previous row's artists and album kept:
    // neighbouring rows mostly share them.
    result.titleAlpha = pinyinSortKey(padDigitRuns(result.title));
    const QString artistText = result.artists.join(QLatin1Char('/'));
    // The null check marks that no key has been made yet. Without it, a first row with no artists
    // would match the initial text, since Qt treats null and empty strings as equal, and would
    // take the unset key.
    if (m_lastArtistAlpha.isNull() || artistText != m_lastArtistText) {
        m_lastArtistText = artistText;
        m_lastArtistAlpha = pinyinSortKey(artistText);
    }
    result.artistAlpha = m_lastArtistAlpha;
    // The same scheme for the album, with its own pair of remembered values: ten neighbouring
    // songs of one album need one key computation.
    if (m_lastAlbumAlpha.isNull() || result.album != m_lastAlbum) {
        m_lastAlbum = result.album;
        m_lastAlbumAlpha = pinyinSortKey(result.album);
    }
    result.albumAlpha = m_lastAlbumAlpha;
    return result;
}

QList<SongRow> SongRowReader::readAll(SqliteConnection& connection, const QString& sql, const QVariantList& args,
                                      const std::function<void(const SqliteStatement&, int)>& eachRow,
                                      qsizetype expectedRows)
{
    // The connection keeps and owns this prepared statement, so it has to be reset on each way out
    // of the stepping below before it is used again.
    SqliteStatement& statement = connection.cached(sql);
    statement.bind(args);
    QList<SongRow> rows;
    // A negative hint counts as no hint.
    rows.reserve(std::max<qsizetype>(0, expectedRows));
    try {
        if (statement.step()) {
            // Made only after a first row has arrived. An empty result skips the reader and
            // returns an empty list.
            SongRowReader reader(statement);
            do {
                // The position is the number of songs read so far, so the first row gets 0 and the
                // value equals the song's index in the returned list.
                if (eachRow)
                    eachRow(statement, int(rows.size()));
                rows.append(reader.read());
            } while (statement.step());
        }
    } catch (...) {
        // A failed step, a bad row or an exception from eachRow all pass through here. Resetting
        // ends the unfinished read, and the error then goes on to the caller; the rows read so far
        // are dropped.
        statement.reset();
        throw;
    }
    statement.reset();
    return rows;
}

} // namespace velorin
