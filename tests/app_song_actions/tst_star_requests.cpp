// What starring the playing song asks a Subsonic server, counted at the server, with the players
// the program installs: the star itself, and no new lyric search.
#include "app/song_actions/song_star_actions.h"
#include "app/startup/program_start.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"
#include "support/current_subsonic_fake.h"
#include "support/database_fixture.h"
#include "support/queue_songs.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

class TestStarRequests : public QObject {
    Q_OBJECT

    int asked(const char* endpoint) const { return server->asked(QString::fromLatin1(endpoint)); }

    std::unique_ptr<DatabaseFixture> database;
    std::unique_ptr<CurrentSubsonicFake> server;

private slots:
    // Once for all tests, since the players belong to the process; the tests then fetch the queue
    // controller these players come with.
    void initTestCase() { installProgramPlayers(); }

    void init()
    {
        database = std::make_unique<DatabaseFixture>();
        server = std::make_unique<CurrentSubsonicFake>();
        FakeSubsonicServer* fake = &server->fake;
        // a song the server has no lyric for: the search finds nothing
        fake->answer(QStringLiteral("getLyrics"), "<lyrics/>");
        fake->answer(QStringLiteral("star"), QByteArray());
        fake->answer(QStringLiteral("unstar"), QByteArray());
    }

    void cleanup()
    {
        // Empties the queue while the server and the database are still there, because the
        // controller outlives both.
        if (auto* controller = dynamic_cast<PlayQueueController*>(PlayerService::instance().queueController()))
            controller->clearQueue();
        // Copied before the server goes away and checked last: QVERIFY2 returns on failure, which
        // would skip the two resets.
        const QStringList problems = server->fake.problems();
        server.reset();
        database.reset();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    void starringThePlayingSongLooksNothingUpAgain()
    {
        auto* controller = dynamic_cast<PlayQueueController*>(PlayerService::instance().queueController());
        QVERIFY(controller);
        const QList<SongRow> rows{songRow(QStringLiteral("a"))};
        storeSongs(rows);
        runTask(controller->playPlayQueue(pageQueue(itemsOf(rows), 0)));
        // Waiting for the running announcements to end lets the first lyric search finish, so the
        // count below is a settled starting point.
        QVERIFY(waitUntil([&] { return controller->lastAnnouncedItem() && controller->runningAnnouncements() == 0; }));
        QCOMPARE(asked("getLyrics"), 1);

        // Two stars and one unstar, each waited for until the player announces the new state. That
        // makes three further announcements, any of which could have set off another search.
        for (const bool starred : {true, false, true}) {
            QVERIFY(runTask(setSongsStarred(starred, {QStringLiteral("a")})));
            QVERIFY(waitUntil([&] { return controller->lastAnnouncedItem()->starred == starred; }));
        }
        QCOMPARE(asked("star"), 2);
        QCOMPARE(asked("unstar"), 1);
        // Still the one search from the start of playback.
        QCOMPARE(asked("getLyrics"), 1);
    }
};

QTEST_MAIN(TestStarRequests)
#include "tst_star_requests.moc"
