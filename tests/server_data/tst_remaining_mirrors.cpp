// The libraries left on this computer for servers the settings no longer hold.
#include "database/song_row.h"
#include "database/song_store.h"
#include "server/data/remaining_mirrors.h"
#include "scripted_service.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

class TestRemainingMirrors : public QObject {
    Q_OBJECT

private slots:
    void librariesOfServersNoLongerConfigured()
    {
        DataFixture fixture;
        QList<SongRow> rows;
        auto add = [&](const QString& server, MusicServerType kind, int songs) {
            for (int i = 0; i < songs; ++i)
                rows << SongRow::fromServer(songOf(server + QString::number(i), kind, server));
        };
        add(QStringLiteral("kept"), MusicServerType::subsonic, 2);
        add(QStringLiteral("small"), MusicServerType::plex, 1);
        add(QStringLiteral("large"), MusicServerType::jellyfin, 3);
        runTask(saveSongs(rows));
        // a kind this program does not know is nothing it can sign in to
        runTask(fixture.db->execute(QStringLiteral("UPDATE song SET server_type = 'gopher' WHERE server_id = 'small'")));

        QList<RemainingMirror> found = runTask(remainingMirrors({QStringLiteral("kept")}));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].serverId, QStringLiteral("large"));
        QCOMPARE(found[0].kind, MusicServerType::jellyfin);
        QCOMPARE(found[0].songs, qint64(3));

        // every server still configured: nothing to offer; the largest first otherwise
        QVERIFY(runTask(remainingMirrors({QStringLiteral("kept"), QStringLiteral("large")})).isEmpty());
        found = runTask(remainingMirrors({}));
        QCOMPARE(found.size(), 2);
        QCOMPARE(found[0].serverId, QStringLiteral("large"));
        QCOMPARE(found[1].serverId, QStringLiteral("kept"));
    }
};

QTEST_MAIN(TestRemainingMirrors)
#include "tst_remaining_mirrors.moc"
