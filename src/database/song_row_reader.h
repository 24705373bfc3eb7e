#pragma once

#include "database/repeated_text_reader.h"
#include "database/song_row.h"
#include "database/sqlite_connection.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <array>
#include <functional>

namespace velorin {

// Song rows straight from a statement's columns, found by name once per statement: the same
// rows, and the same errors, as SongRow::fromRow over the statement's row maps, without
// building a map per row. For the reads of many rows (whole lists, an artist's songs).
class SongRowReader {
public:
    // Call after the statement's first step: the columns are known from then on.
    explicit SongRowReader(const SqliteStatement& statement);

    // The statement's current row.
    SongRow read();

    // Every row of `sql` as songs, in order; `eachRow` (when set) sees each row's statement
    // and position before it is read, for the columns beside the song's. `expectedRows` is room
    // made beforehand (a row is large: growing the list moves every row read so far).
    static QList<SongRow> readAll(SqliteConnection& connection, const QString& sql, const QVariantList& args = {},
                                  const std::function<void(const SqliteStatement&, int)>& eachRow = {},
                                  qsizetype expectedRows = 0);

    enum Field {
        id, serverType, serverId, sectionId, itemId, title, album, artist, albumArtist, discNumber, discSubtitle,
        track, year, coverArtId, size, contentType, suffix, starred, duration, bitRate, path, playCount, createTime,
        albumId, artistId, albumArtistId, type, lastPlayTime, lyric, rating, albumPeak, trackPeak, albumGain,
        trackGain, mediaSourceId, removeId, syncId, folderId, cachedFilePath, recommendDate, lastQueueOrder,
        lyricOffset, savedLyrics, lastPlayProgress, fieldCount
    };

private:
    QString requiredText(Field field);
    std::optional<QString> optionalText(Field field);
    qint64 requiredInt(Field field);
    std::optional<qint64> optionalInt(Field field);
    double realOrZero(Field field);
    QStringList listText(Field field);
    std::optional<QDateTime> date(Field field);
    // The text of a TEXT column; a value equal to the previous row's shares its string.
    QString text(Field field, int column);
    // The column alone as a row map, for the cases the typed reads leave to the map readers.
    SqlRow cell(Field field) const;

    const SqliteStatement& m_statement;
    std::array<int, fieldCount> m_columns;   // -1: not among the statement's columns
    RepeatedTextReader m_texts{fieldCount};
    std::array<QString, fieldCount> m_lastListText;
    std::array<QStringList, fieldCount> m_lastList;
    QString m_lastArtistText, m_lastArtistAlpha, m_lastAlbum, m_lastAlbumAlpha;
};

} // namespace velorin
