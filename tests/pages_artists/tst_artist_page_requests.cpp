// What an artist page asks a Subsonic server, counted at the server, through the program's own
// controller and openers: the artist's info once per page, whichever way the page was opened.
#include "app/artist_navigation/artist_openers.h"
#include "pages/artists/artist_detail_controller.h"
#include "server/config/music_service_config.h"
#include "support/current_subsonic_fake.h"
#include "support/database_fixture.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

class TestArtistPageRequests : public QObject {
    Q_OBJECT

    std::unique_ptr<DatabaseFixture> database;
    std::unique_ptr<CurrentSubsonicFake> server;

    int asked(const char* endpoint) const { return server->asked(QString::fromLatin1(endpoint)); }

    // The page as its route makes it, started, with every load ended.
    static bool openPage(ArtistDetailController& page, const ArtistRow& artist)
    {
        page.setArtist(artist);
        page.start();
        return waitUntil([&] { return !page.similarLoading() && !page.biography().isEmpty(); }, 10000);
    }

private slots:
    void init()
    {
        database = std::make_unique<DatabaseFixture>();
        server = std::make_unique<CurrentSubsonicFake>();
        FakeSubsonicServer* fake = &server->fake;
        fake->answer(QStringLiteral("getArtist"), "<artist id=\"ar1\" name=\"Ann\" albumCount=\"0\"/>");
        fake->answer(QStringLiteral("getArtistInfo2"),
                     "<artistInfo2><biography>Sings.</biography><similarArtist id=\"ar2\" name=\"Abe\" albumCount=\"1\"/></artistInfo2>");
    }

    void cleanup()
    {
        artistOpenerHooks().push = nullptr;
        const QStringList problems = server->fake.problems();
        server.reset();
        database.reset();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    // From the artists list: the row brings no biography.
    void fromTheListThePageAsksOnce()
    {
        ArtistRow artist;
        artist.itemId = QStringLiteral("ar1");
        artist.name = QStringLiteral("Ann");
        ArtistDetailController page;
        QVERIFY(openPage(page, artist));
        QCOMPARE(page.biography(), QStringLiteral("Sings."));
        QCOMPARE(page.similar()->rowCount(), 1);
        QCOMPARE(asked("getArtist"), 1);
        QCOMPARE(asked("getArtistInfo2"), 1);
    }

    // From an album's artist link: the opener asks the server first, and the page it opens
    // takes that answer.
    void fromALinkTheOpenerAsksForThePage()
    {
        QString pushed;
        artistOpenerHooks().push = [&](const QString& location) { pushed = location; };
        Album album;
        album.id = QStringLiteral("al1");
        album.artists = {QStringLiteral("Ann")};
        album.artistIds = {QStringLiteral("ar1")};
        runTask(openAlbumArtistPage(album));
        QVERIFY(pushed.startsWith(QLatin1String("/artist_info?")));
        ArtistRow artist;
        artist.itemId = QStringLiteral("ar1");
        artist.name = QStringLiteral("Ann");
        ArtistDetailController page;
        QVERIFY(openPage(page, artist));
        QCOMPARE(page.similar()->rowCount(), 1);
        QCOMPARE(asked("getArtist"), 1);
        QCOMPARE(asked("getArtistInfo2"), 1);

        // the page after it asks again: what was handed over is taken once
        ArtistDetailController again;
        QVERIFY(openPage(again, artist));
        QCOMPARE(asked("getArtistInfo2"), 2);
    }

    // A server in direct mode: the page reads the artist's songs only for their count, never
    // the whole list the duplicate and unorganized checks need, and offers neither check, even
    // where the server's songs hold duplicates.
    void inDirectModeThePageRunsNoSongChecks()
    {
        currentServerInConfig(*server->current.config)->directMode = true;
        const QByteArray rain = "<song id=\"%1\" title=\"Rain\" album=\"One\" albumId=\"al1\" artist=\"Ann\" "
                                "artistId=\"ar1\" isDir=\"false\"/>";
        server->fake.answer(QStringLiteral("getTopSongs"),
                            "<topSongs>" + QByteArray(rain).replace("%1", "s1") + QByteArray(rain).replace("%1", "s2") + "</topSongs>");
        ArtistRow artist;
        artist.itemId = QStringLiteral("ar1");
        artist.name = QStringLiteral("Ann");
        ArtistDetailController page;
        QVERIFY(openPage(page, artist));
        QVERIFY(waitUntil([&] { return !page.albumsLoading(); }, 10000));
        processEvents(200);
        QCOMPARE(asked("getTopSongs"), 1);
        QStringList keys;
        for (const QVariant& entry : page.menuEntries())
            keys << entry.toMap().value(QStringLiteral("key")).toString();
        QVERIFY2(!keys.contains(QStringLiteral("duplicates")) && !keys.contains(QStringLiteral("unorganized")),
                 qPrintable(keys.join(u' ')));
    }
};

QTEST_MAIN(TestArtistPageRequests)
#include "tst_artist_page_requests.moc"
