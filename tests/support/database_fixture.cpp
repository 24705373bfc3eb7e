/*
 * Gives a test a real database and sample rows to put in it. The folder member is constructed
 * before the constructor body opens the database, and removed only after the destructor has let go
 * of it.
 */
#include "support/database_fixture.h"

#include "support/run_task.h"

namespace velorin::test {

DatabaseFixture::DatabaseFixture()
{
    db = runTask(openDatabase());
    setAppDatabase(db);
}

DatabaseFixture::~DatabaseFixture()
{
    // Uninstalled before the fixture drops its own reference, so that the global does not outlast
    // the fixture.
    setAppDatabase(nullptr);
    db.reset();
}

qint64 DatabaseFixture::count(const QString& sql, const QVariantList& args)
{
    const SqlRows rows = runTask(db->rawQuery(sql, args));
    // -1 tells "no row" apart from a count of 0; a NULL value also reads as 0.
    return rows.isEmpty() ? -1 : rows.first().first().toLongLong();
}

Song fixtureSong(const QString& itemId, const QString& serverType, const QString& serverId, const QString& sectionId,
                 qint64 durationSeconds)
{
    Song song;
    song.serverType = serverType;
    song.serverId = serverId;
    song.sectionId = sectionId;
    song.id = itemId;
    song.title = QStringLiteral("Song ") + itemId;
    song.album = QStringLiteral("Album");
    song.artists = {QStringLiteral("A")};
    song.artistIds = {QStringLiteral("1")};
    song.albumId = QStringLiteral("al1");
    song.type = QStringLiteral("music");
    song.duration = durationSeconds;
    return song;
}

} // namespace velorin::test
