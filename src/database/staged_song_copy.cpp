#include "database/staged_song_copy.h"

#include "database/song_page_rows.h"

#include <QStringList>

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

} // namespace

void beginStagedSongCopy(SqliteConnection& db)
{
    dropStagedSongCopy(db);
    // The columns of the song table with their types, and no key, constraint or index.
    db.execute(QStringLiteral("CREATE TABLE %1 AS SELECT %2 FROM main.song WHERE 0").arg(kStagedSongTable, columnList()));
}

bool hasStagedSongCopy(SqliteConnection& db)
{
    return !db.query(QStringLiteral("SELECT 1 FROM temp.sqlite_master WHERE name = 'staged_song'")).isEmpty();
}

qint64 orderStagedSongs(SqliteConnection& db)
{
    db.execute(QStringLiteral("DROP TABLE IF EXISTS ") + kOrderTable);
    // Only the keys are sorted, not the whole rows; the rows are then read by row id in this
    // order. A key staged twice: the later row comes later, and replaces the earlier one.
    db.execute(QStringLiteral("CREATE TABLE %1 AS SELECT rowid AS staged FROM %2 ORDER BY _id, rowid")
                   .arg(kOrderTable, kStagedSongTable));
    return db.query(QStringLiteral("SELECT count(*) AS n FROM ") + kOrderTable).value(0).value(QStringLiteral("n")).toLongLong();
}

void moveStagedSongs(SqliteConnection& db, qint64 movedBefore, qint64 rows)
{
    // CROSS JOIN keeps the order table outside, so the rows go in its order.
    static const QString move = QStringLiteral(
        "INSERT OR REPLACE INTO main.song (%1) SELECT %2 FROM %3 AS o CROSS JOIN %4 AS s ON s.rowid = o.staged "
        "WHERE o.rowid > ? AND o.rowid <= ? ORDER BY o.rowid")
                                    .arg(columnList(), columnList(QStringLiteral("s.")), kOrderTable, kStagedSongTable);
    SqliteTransaction transaction(db);
    db.execute(move, {movedBefore, movedBefore + rows});
    transaction.commit();
}

void dropStagedSongCopy(SqliteConnection& db)
{
    db.execute(QStringLiteral("DROP TABLE IF EXISTS ") + kOrderTable);
    db.execute(QStringLiteral("DROP TABLE IF EXISTS ") + kStagedSongTable);
}

} // namespace velorin
