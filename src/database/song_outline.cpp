/*
 * Reads short song records, either from full rows or straight from a statement. columns() and
 * readAll() form a pair: the SELECT list of the one fixes the column numbers the other reads, so a
 * change to either needs the same change in both.
 */
#include "database/song_outline.h"

#include "database/repeated_text_reader.h"
#include "database/row_values.h"

#include <sqlite3.h>

namespace velorin {

// Positional initialisation, so the values must follow the order in which the members are
// declared.
SongOutline SongOutline::of(const SongRow& song)
{
    return {song.rowKey, song.serverType, song.serverId, song.sectionId, song.id, song.title, song.album,
            song.artists, song.coverArtId, song.path};
}

QList<SongOutline> SongOutline::of(const QList<SongRow>& songs)
{
    QList<SongOutline> outlines;
    outlines.reserve(songs.size());
    for (const SongRow& song : songs)
        outlines.append(of(song));
    return outlines;
}

// The alias "s" gives "s._id, s.server_type" and so on, which keeps the names unambiguous in a
// join.
QString SongOutline::columns(const QString& alias)
{
    QStringList named;
    for (const char* column : {"_id", "server_type", "server_id", "section_id", "item_id", "title", "album", "artist",
                               "cover_art_id", "path"})
        named << alias + u'.' + QLatin1String(column);
    return named.join(QStringLiteral(", "));
}

QList<SongOutline> SongOutline::readAll(SqliteStatement& statement, qsizetype expectedRows)
{
    QList<SongOutline> rows;
    rows.reserve(expectedRows);
    // neighbouring rows mostly share these texts: one string each while they repeat
    RepeatedTextReader texts(10);
    auto textAt = [&](int column) { return texts.text(statement, column, column); };
    // Keeps NULL apart from an empty text.
    auto optionalAt = [&](int column) -> std::optional<QString> {
        return statement.columnType(column) == SQLITE_NULL ? std::nullopt : std::optional<QString>(textAt(column));
    };
    QString lastArtistText;
    QStringList lastArtists;
    while (statement.step()) {
        SongOutline& row = rows.emplaceBack();
        row.rowKey = textAt(0);
        row.serverType = textAt(1);
        row.serverId = textAt(2);
        row.sectionId = textAt(3);
        row.id = textAt(4);
        row.title = textAt(5);
        row.album = textAt(6);
        const QString artistText = textAt(7);
        // Compares the storage, not the characters, so it is cheap. Ten neighbouring songs sharing
        // one "/A/B/" string split it once; an equal text in other storage is merely split again.
        if (!artistText.isSharedWith(lastArtistText)) {
            lastArtistText = artistText;
            lastArtists = fromListText(artistText);
        }
        row.artists = lastArtists;
        row.coverArtId = optionalAt(8);
        row.path = optionalAt(9);
    }
    return rows;
}

} // namespace velorin
