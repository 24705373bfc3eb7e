/*
 * Checks how a signed-in client sends edits to a Navidrome server: stars, ratings and play reports
 * go through the Subsonic endpoints under rest/, playlist changes through the native paths under
 * api/playlist. Before each test, init opens a client against a fake server, signs in and
 * registers default replies; the test then runs client calls and compares the requests the fake
 * recorded. The sign-in is recorded as well, so it takes index 0 in the full request list.
 */
#include "support/run_task.h"
#include "support/subsonic_client_fixture.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

class TestNavidromeEdits : public QObject, NavidromeFakeFixture {
    Q_OBJECT

private slots:
    void init()
    {
        openFakeClient();
        QVERIFY(runTask(client->signInRequest()));
        for (const char* endpoint : {"star", "unstar", "setRating", "scrobble"})
            fake->subsonic(QString::fromLatin1(endpoint), {});
        // The wildcard covers the playlist itself and the paths below it, such as api/playlist/p1
        // and api/playlist/p1/tracks. A test that needs another answer registers its own reply for
        // the same pattern.
        fake->native("POST", "api/playlist/*", FakeReply::json(R"({"added":2})"));
        fake->native("DELETE", "api/playlist/*", FakeReply::json(R"({"ids":["e1"]})"));
        fake->native("PUT", "api/playlist/*", FakeReply::json(R"({})"));
    }

    void cleanup()
    {
        // The client is closed before the check, since a failing QVERIFY2 returns at once and
        // would skip whatever follows it.
        const QStringList problems = closeFakeClient();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    void subsonicApiEditsKeepTheirOrder()
    {
        StarTarget target;
        target.starredSongId = QStringLiteral("s1");
        target.albumId = QStringLiteral("al1");
        QVERIFY(runTask(client->star(target)));
        QVERIFY(runTask(client->unstar(StarTarget{{}, QStringLiteral("ar1"), {}})));
        // Two ids are given but the request has room for one: the check below expects al1 as its
        // id.
        QVERIFY(runTask(client->setRating(5, RatingTarget{{}, QStringLiteral("ar1"), QStringLiteral("al1")})));
        // The false passed here goes out as submission=true, and the time must arrive digit for
        // digit. The result is not checked; the recorded request is.
        runTask(client->scrobble(QStringLiteral("s1"), false, 1700000000123));
        QCOMPARE(fake->requests("rest/star").value(0).query("albumId"), QStringLiteral("al1"));
        QCOMPARE(fake->requests("rest/setRating").value(0).query("id"), QStringLiteral("al1"));
        const RecordedRequest scrobble = fake->requests("rest/scrobble").value(0);
        QCOMPARE(scrobble.query("submission"), QStringLiteral("true"));
        QCOMPARE(scrobble.query("time"), QStringLiteral("1700000000123"));
    }

    void eachRequestedChangeIsApplied()
    {
        PlaylistUpdate update;
        update.songIdsToAdd = {QStringLiteral("s1"), QStringLiteral("s2")};
        update.itemIdsToRemove = {QStringLiteral("e1"), QStringLiteral("e&2")};
        update.name = QStringLiteral("夏天");
        QVERIFY(runTask(client->updatePlaylist(QStringLiteral("p1"), update)));
        const auto requests = fake->requests();
        // One updatePlaylist call becomes one request for each kind of change, in a fixed order
        // that the indexes below rely on.
        QCOMPARE(requests.size(), 4); // sign-in, add, remove, rename
        QCOMPARE(requests[1].method, QByteArray("POST"));
        QCOMPARE(requests[1].path, QStringLiteral("/api/playlist/p1/tracks"));
        QCOMPARE(requests[1].json().object(), (QJsonObject{{"ids", QJsonArray{"s1", "s2"}}}));
        QCOMPARE(requests[2].method, QByteArray("DELETE"));
        // The ampersand inside an entry id has to be escaped: e&2 is sent as id=e%262. Sent raw,
        // it would read as id=e followed by a second parameter named 2.
        QCOMPARE(requests[2].target, QByteArray("/api/playlist/p1/tracks?id=e1&id=e%262"));
        QCOMPARE(requests[3].method, QByteArray("PUT"));
        QCOMPARE(requests[3].path, QStringLiteral("/api/playlist/p1"));
        // Comment and visibility are not being changed, so they are not sent.
        QCOMPARE(requests[3].json().object(), (QJsonObject{{"name", "夏天"}}));
    }

    void aChangeNotAcceptedAnswersFalse()
    {
        // Status 202 lies in the success range, yet the client answers false to it, for an update
        // and for a delete alike, and does not throw.
        fake->native("POST", "api/playlist/*", FakeReply::json(R"({})", 202));
        PlaylistUpdate update;
        update.songIdsToAdd = {QStringLiteral("s1")};
        update.name = QStringLiteral("x");
        QVERIFY(!runTask(client->updatePlaylist(QStringLiteral("p1"), update)));
        // The rename would go to api/playlist/p1 itself. No request there shows that a failed add
        // stops the steps after it.
        QCOMPARE(fake->requests("api/playlist/p1").size(), 0);
        fake->native("DELETE", "api/playlist/*", FakeReply::json(R"({})", 202));
        QVERIFY(!runTask(client->deletePlaylist(QStringLiteral("p1"))));
    }

    void createAndDeletePlaylists()
    {
        // Creating posts to api/playlist itself, which the wildcard from init does not stand for.
        // The id in the reply becomes the result.
        fake->native("POST", "api/playlist", FakeReply::json(R"({"id":"new-1"})"));
        QCOMPARE(runTask(client->createPlaylist(QStringLiteral("Mix"))), std::optional<QString>("new-1"));
        // A new playlist is sent with all three fields, the comment as an explicit null, while an
        // update sends only what changes.
        QCOMPARE(fake->requests("api/playlist").value(0).json().object(),
                 (QJsonObject{{"name", "Mix"}, {"comment", QJsonValue::Null}, {"public", false}}));
        QVERIFY(runTask(client->deletePlaylist(QStringLiteral("p1"))));
        QCOMPARE(fake->requests("api/playlist/p1").value(0).method, QByteArray("DELETE"));
    }
};

QTEST_GUILESS_MAIN(TestNavidromeEdits)
#include "tst_navidrome_edits.moc"
