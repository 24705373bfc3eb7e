/*
 * Opens a database for the lifetime of a fixture and installs it as the app's database, and fills
 * songs with fixed values that tests can tell apart by id.
 */
#include "db_fixture.h"

namespace velorin::test {

DbFixture::DbFixture()
{
    db = runTask(openDatabase());
    setAppDatabase(db);
}

DbFixture::~DbFixture()
{
    // The app-wide database is cleared before the fixture gives up its own reference.
    setAppDatabase(nullptr);
    db.reset();
}

Song makeSong(const QString& itemId, const QString& serverId, const QString& sectionId)
{
    Song song;
    song.serverType = QStringLiteral("subsonic");
    song.serverId = serverId;
    song.sectionId = sectionId;
    song.id = itemId;
    song.title = QStringLiteral("Song ") + itemId;
    song.album = QStringLiteral("Album");
    song.artists = {QStringLiteral("A")};
    song.artistIds = {QStringLiteral("1")};
    song.albumId = QStringLiteral("al1");
    song.type = QStringLiteral("music");
    song.duration = 200;
    return song;
}

} // namespace velorin::test
