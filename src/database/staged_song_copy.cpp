#include "database/staged_song_copy.h"

#include "database/song_page_rows.h"

#include <QStringList>

#include <algorithm>

namespace velorin {

namespace {

const QString kOrderTable = QStringLiteral("temp.staged_song_order");

QString columnList(const QString& prefix = QString())
{
    QStringList columns;
    for (const QString& column : songRowColumns())
        columns << prefix + column;
    return columns.join(QStringLiteral(", "));
}

QString folderColumnList() { return folderRowColumns().join(QStringLiteral(", ")); }

qint64 countOf(SqliteConnection& db, const QString& table)
{
    return db.query(QStringLiteral("SELECT count(*) AS n FROM ") + table).value(0).value(QStringLiteral("n")).toLongLong();
}

} // namespace

void beginStagedSongCopy(SqliteConnection& db)
{
    dropStagedSongCopy(db);
    // The columns of the song table with their types, and no key, constraint or index.
    db.execute(QStringLiteral("CREATE TABLE %1 AS SELECT %2 FROM main.song WHERE 0").arg(kStagedSongTable, columnList()));
    db.execute(QStringLiteral("CREATE TABLE %1 AS SELECT %2 FROM main.folder WHERE 0").arg(kStagedFolderTable, folderColumnList()));
    // The stage's rows are in the song table too once moved; zeroing the freed pages of a file
    // deleted at the end would only write them again.
    db.query(QStringLiteral("PRAGMA temp.secure_delete = 0"));
}

bool hasStagedSongCopy(SqliteConnection& db)
{
    return !db.query(QStringLiteral("SELECT 1 FROM temp.sqlite_master WHERE name = 'staged_song'")).isEmpty();
}

void moveStagedSongs(SqliteConnection& db, qint64 rowsPerCommit)
{
    // The folders first, so that no moved song names a folder the table lacks. The first row
    // staged under a key stays, as INSERT OR IGNORE of each page kept it.
    db.execute(QStringLiteral("INSERT OR IGNORE INTO main.folder (%1) SELECT %1 FROM %2 ORDER BY _id, rowid")
                   .arg(folderColumnList(), kStagedFolderTable));
    db.execute(QStringLiteral("DELETE FROM ") + kStagedFolderTable);
    // Only the keys are sorted, not the whole rows; the rows are then read by row id in this
    // order. A key staged twice: the later row comes later, and replaces the earlier one.
    db.execute(QStringLiteral("DROP TABLE IF EXISTS ") + kOrderTable);
    db.execute(QStringLiteral("CREATE TABLE %1 AS SELECT rowid AS staged FROM %2 ORDER BY _id, rowid")
                   .arg(kOrderTable, kStagedSongTable));
    const qint64 staged = countOf(db, kOrderTable);
    // CROSS JOIN keeps the order table outside, so the rows go in its order.
    static const QString move = QStringLiteral(
        "INSERT OR REPLACE INTO main.song (%1) SELECT %2 FROM %3 AS o CROSS JOIN %4 AS s ON s.rowid = o.staged "
        "WHERE o.rowid > ? AND o.rowid <= ? ORDER BY o.rowid")
                                    .arg(columnList(), columnList(QStringLiteral("s.")), kOrderTable, kStagedSongTable);
    const qint64 part = std::max<qint64>(1, rowsPerCommit);
    // Each part runs as its own autocommit statement: inside an explicit transaction SQLite keeps
    // a statement journal of every existing page the statement changes, so that it could undo that
    // statement alone, and the moved keys scatter over most pages of the list indexes.
    for (qint64 moved = 0; moved < staged; moved += part)
        db.execute(move, {moved, moved + part});
    db.execute(QStringLiteral("DROP TABLE ") + kOrderTable);
    db.execute(QStringLiteral("DELETE FROM ") + kStagedSongTable);
}

void dropStagedSongCopy(SqliteConnection& db)
{
    db.execute(QStringLiteral("DROP TABLE IF EXISTS ") + kOrderTable);
    db.execute(QStringLiteral("DROP TABLE IF EXISTS ") + kStagedSongTable);
    db.execute(QStringLiteral("DROP TABLE IF EXISTS ") + kStagedFolderTable);
}

} // namespace velorin
