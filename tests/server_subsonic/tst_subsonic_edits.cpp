/*
 * Drives the Subsonic client's editing calls against a fake server and checks the requests that
 * arrive as well as the results that come back. Each test sets up the fake's answers, runs one or
 * more calls to completion with runTask, then reads the recorded requests by endpoint. Stars,
 * ratings, play reports and playlist changes are covered, including a resend in the password form
 * and the splitting of long updates over several GETs. Counts of requests matter as much as their
 * content, since they show that nothing was sent twice or needlessly.
 */
#include "server/errors/server_request_error.h"
#include "server/search/playlist_query_parts.h"
#include "server/subsonic/subsonic_service.h"
#include "support/run_task.h"
#include "support/subsonic_client_fixture.h"

#include <QtTest>

#include <algorithm>
#include <random>

using namespace velorin;
using namespace velorin::test;

namespace {

// Numbers start at 0, so ids("s", 3) gives s0, s1, s2. With an empty prefix the result is a list
// of playlist positions.
QStringList ids(const QString& prefix, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(prefix + QString::number(i));
    return list;
}

} // namespace

// QObject has to stay the first base class, as moc requires. The fixture base supplies client and
// fake, which init() opens anew for each test.
class TestSubsonicEdits : public QObject, SubsonicFakeFixture {
    Q_OBJECT

private slots:
    void init()
    {
        openFakeClient();
        // These endpoints answer success with no content, so a test that needs something else
        // replaces the answer for its endpoint.
        for (const char* endpoint : {"star", "unstar", "setRating", "scrobble", "deletePlaylist", "updatePlaylist"})
            fake->answer(QString::fromLatin1(endpoint), QByteArray());
    }

    void cleanup()
    {
        // Problems the fake noted during the test fail it here, even if the test's own checks
        // passed.
        const QStringList problems = closeFakeClient();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    void starSendsEveryGivenId()
    {
        StarTarget target;
        target.albumId = QStringLiteral("al1");
        target.artistId = QStringLiteral("ar1");
        QVERIFY(runTask(client->star(target)));
        QVERIFY(runTask(client->unstar(StarTarget{QStringLiteral("s1"), {}, {}})));
        const RecordedRequest star = fake->requests(QStringLiteral("star")).value(0);
        QCOMPARE(star.query("albumId"), QStringLiteral("al1"));
        QCOMPARE(star.query("artistId"), QStringLiteral("ar1"));
        // An id that was not given must be left out altogether, not sent as an empty value.
        QVERIFY(!star.hasQuery("id"));
        QCOMPARE(fake->requests(QStringLiteral("unstar")).value(0).query("id"), QStringLiteral("s1"));
        // One request for each call: the album and the artist were starred together in a single
        // GET.
        QCOMPARE(fake->requests().size(), 2);
    }

    // When several ids are given, song wins over album and album over artist, because the request
    // has room for one id only.
    void ratingNamesTheMostSpecificItem_data()
    {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QString>("id");
        QTest::newRow("song and album") << QStringList{"song", "album"} << "s1";
        QTest::newRow("album and artist") << QStringList{"album", "artist"} << "al1";
        QTest::newRow("artist") << QStringList{"artist"} << "ar1";
    }

    void ratingNamesTheMostSpecificItem()
    {
        QFETCH(QStringList, given);
        QFETCH(QString, id);
        RatingTarget target;
        if (given.contains("song"))
            target.songId = QStringLiteral("s1");
        if (given.contains("album"))
            target.albumId = QStringLiteral("al1");
        if (given.contains("artist"))
            target.artistId = QStringLiteral("ar1");
        QVERIFY(runTask(client->setRating(4, target)));
        // value(0) gives a default request if none was sent, so a missing call shows up as a
        // failed comparison rather than an out-of-range access.
        const RecordedRequest request = fake->requests(QStringLiteral("setRating")).value(0);
        QCOMPARE(request.query("id"), id);
        QCOMPARE(request.query("rating"), QStringLiteral("4"));
    }

    void ratingOnAMissingEndpointIsNotFound()
    {
        // The failure is an HTTP status here, not an error code inside a Subsonic answer, and
        // still has to come out as a typed error.
        fake->reply(QStringLiteral("setRating"), FakeReply::withStatus(404, "Not Found"));
        std::optional<MSErrorInfo> info;
        try {
            runTask(client->setRating(3, RatingTarget{QStringLiteral("s1"), {}, {}}));
        } catch (const std::exception& error) {
            info = msErrorInfoOf(error);
        }
        QVERIFY(info);
        QCOMPARE(info->type, MSExceptionType::notFound);
        QCOMPARE(info->code, QStringLiteral("SU_0004"));
        // A 404 is final: the call is not repeated and no ping follows it.
        QCOMPARE(fake->requests().size(), 1);
    }

    void scrobbleIsAlwaysASubmission()
    {
        // The flag is passed as false, yet submission=true goes out; the time is sent on
        // unchanged.
        runTask(client->scrobble(QStringLiteral("s1"), false, 1709647629000));
        const RecordedRequest request = fake->requests(QStringLiteral("scrobble")).value(0);
        QCOMPARE(request.query("submission"), QStringLiteral("true"));
        QCOMPARE(request.query("time"), QStringLiteral("1709647629000"));
    }

    // A server that was not there when the program started was never asked whether it takes
    // tokens. One that takes only the password refuses the token form of a play report; the
    // report is sent again in the password form once the ping has found that out, and every later
    // call goes in that form at once. A server that takes tokens keeps its refusal.
    void aReportRefusedForItsTokenIsSentAgainInThePasswordForm_data()
    {
        QTest::addColumn<int>("refusal");  // what the token form gets; 0: the server takes tokens
        QTest::newRow("code 10, as servers that look for the password first") << 10;
        QTest::newRow("code 41") << 41;
        QTest::newRow("a real missing parameter") << 0;
    }
    void aReportRefusedForItsTokenIsSentAgainInThePasswordForm()
    {
        QFETCH(int, refusal);
        // With a refusal code the fake turns down the token form and takes only the password form.
        // With 0 only the scrobble endpoint fails, with the same code 10, so the client cannot
        // tell the two cases apart by the code and has to ping.
        if (refusal) {
            fake->setLegacyOnly(true, refusal);
        } else {
            fake->fail(QStringLiteral("scrobble"), 10, QStringLiteral("A required parameter is missing."));
        }
        const auto report = [&] { runTask(client->scrobble(QStringLiteral("s1"), true, 1709647629000)); };
        if (!refusal) {
            QCOMPARE(errorOf(report).value().type, MSExceptionType::missingParameter);
            QCOMPARE(fake->requests(QStringLiteral("scrobble")).size(), 1);
            // The refusal was about the call itself, so the stored credentials must not be
            // switched to the password form.
            QVERIFY(!currentCredentials(client->server())->legacyAuth);
            return;
        }
        report();
        const auto reports = fake->requests(QStringLiteral("scrobble"));
        QCOMPARE(reports.size(), 2);
        // The "t" parameter carries the token, so its absence marks the second try as the password
        // form.
        QVERIFY(reports[0].hasQuery("t") && !reports[1].hasQuery("t"));
        QCOMPARE(reports[1].query("id"), QStringLiteral("s1"));
        QCOMPARE(reports[1].query("time"), QStringLiteral("1709647629000"));
        report();
        // The second report adds one request, not two: the form found out by the first is
        // remembered. The ping count is also taken after both reports, so the second one caused no
        // new probing.
        QCOMPARE(fake->requests(QStringLiteral("scrobble")).size(), 3);
        QCOMPARE(fake->requests(QStringLiteral("ping")).size(), 2);
    }

    // A long list goes in as few GETs as keep each query within the budget, additions before
    // removals, and removals from the highest position.
    void editsGoInGetsThatFitTheBudgetAdditionsFirst()
    {
        PlaylistUpdate update;
        update.name = QStringLiteral("Road trip");
        // Each part is "songIdToAdd=" (12), the id (36) and "&" (1), so 49 characters and 7350 for
        // all 150. The 600 removals come to 13090.
        for (int i = 0; i < 150; ++i)   // ids of 36 characters, as real servers give
            update.songIdsToAdd << QStringLiteral("6f1e2d3c-4b5a-4978-8a6b-%1").arg(i, 12, 10, QLatin1Char('0'));
        QStringList positions = ids(QString(), 600);
        // Shuffled so that the service has to sort the positions itself; the fixed seed keeps a
        // failure repeatable.
        std::shuffle(positions.begin(), positions.end(), std::mt19937(7));
        update.itemIdsToRemove = positions;
        QVERIFY(runTask(client->updatePlaylist(QStringLiteral("p1"), update)));
        const auto requests = fake->requests(QStringLiteral("updatePlaylist"));
        // Measures the encoded parts, not the decoded values, using the same helpers that build
        // the query. Name, playlist id and login parameters are not counted.
        const auto partsLength = [](const RecordedRequest& request, const QString& key) {
            qsizetype length = 0;
            for (const QString& value : request.queryValues(key))
                length += (key == QLatin1String("songIdToAdd") ? addSongQueryPart(value) : removeIndexQueryPart(value)).size();
            return length;
        };
        QStringList added;
        QStringList removed;
        for (qsizetype i = 0; i < requests.size(); ++i) {
            const RecordedRequest& request = requests.at(i);
            QCOMPARE(request.method, QByteArray("GET"));
            QCOMPARE(request.query("name"), QStringLiteral("Road trip"));
            QCOMPARE(request.query("playlistId"), QStringLiteral("p1"));
            const bool adds = request.hasQuery("songIdToAdd");
            // Each request carries additions or removals, never both and never neither.
            QVERIFY(adds != request.hasQuery("songIndexToRemove"));
            // Once a removal has been seen, no later request may add.
            QVERIFY(!adds || removed.isEmpty());
            const QString key = adds ? QStringLiteral("songIdToAdd") : QStringLiteral("songIndexToRemove");
            const qsizetype length = partsLength(request, key);
            QVERIFY2(length <= SubsonicService::kUpdateQueryBudget, qPrintable(QString::number(length)));
            // filled: the next part would not have fitted
            if (i + 1 < requests.size() && requests.at(i + 1).hasQuery(key)) {
                // Compared only with a following request of the same kind, since the last GET of
                // additions or of removals may be partly empty.
                const QString next = requests.at(i + 1).queryValues(key).first();
                QVERIFY(length + (adds ? addSongQueryPart(next) : removeIndexQueryPart(next)).size() > SubsonicService::kUpdateQueryBudget);
            }
            (adds ? added : removed) += request.queryValues(key);
        }
        QCOMPARE(added, update.songIdsToAdd);
        // Taking a song out moves the later ones down by one, so removing 3 before 5 would make 5
        // hit the wrong song. The order must be by number: as text, "99" would sort above "599".
        QStringList highestFirst;
        for (int i = 599; i >= 0; --i)
            highestFirst.append(QString::number(i));
        QCOMPARE(removed, highestFirst);
    }

    // The whole list is checked before anything is sent. The valid "3" comes first, and still no
    // request goes out, so the playlist is not left half edited.
    void aPositionThatIsNoNumberSendsNothing()
    {
        PlaylistUpdate update;
        update.itemIdsToRemove = {QStringLiteral("3"), QStringLiteral("x")};
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, runTask(client->updatePlaylist(QStringLiteral("p1"), update)));
        QCOMPARE(fake->requests().size(), 0);
    }

    // A rename is asked for as every other call is: the definition's POST needs a form body and
    // the formPost extension (the fake checks both).
    void aNameAloneIsOneGet()
    {
        PlaylistUpdate update;
        update.name = QStringLiteral("Été & 夏天");
        QVERIFY(runTask(client->updatePlaylist(QStringLiteral("p1"), update)));
        const auto requests = fake->requests(QStringLiteral("updatePlaylist"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].method, QByteArray("GET"));
        QCOMPARE(requests[0].query("name"), QStringLiteral("Été & 夏天"));
        QCOMPARE(requests[0].query("playlistId"), QStringLiteral("p1"));

        // An update with nothing in it succeeds without a request, so the count stays at 1.
        QVERIFY(runTask(client->updatePlaylist(QStringLiteral("p1"), PlaylistUpdate{})));
        QCOMPARE(fake->requests().size(), 1);
    }

    void idsAreEncodedAsQueryValues()
    {
        PlaylistUpdate update;
        update.songIdsToAdd = {QStringLiteral("a&b=c"), QStringLiteral("é")};
        QVERIFY(runTask(client->updatePlaylist(QStringLiteral("p 1"), update)));
        const RecordedRequest request = fake->requests(QStringLiteral("updatePlaylist")).value(0);
        // Checked on the raw query because decoding would hide the escapes. An unescaped "&" would
        // end the first id at "a" and start a new parameter. The id parts also stand before the
        // login parameters.
        QVERIFY(request.rawQuery.startsWith("songIdToAdd=a%26b%3Dc&songIdToAdd=%C3%A9&u=ann&"));
        QCOMPARE(request.queryValues("songIdToAdd"), (QStringList{"a&b=c", "é"}));
        QCOMPARE(request.query("playlistId"), QStringLiteral("p 1"));
    }

    void createdPlaylistIdComesFromTheAnswer()
    {
        fake->answer(QStringLiteral("createPlaylist"), "<playlist id=\"42\" name=\"New\" songCount=\"0\" duration=\"0\" created=\"2024-03-01T10:00:00Z\" changed=\"2024-03-01T10:00:00Z\"/>");
        QCOMPARE(runTask(client->createPlaylist(QStringLiteral("New"))), std::optional<QString>("42"));
        QCOMPARE(fake->requests(QStringLiteral("createPlaylist")).value(0).query("name"), QStringLiteral("New"));
    }

    // Covers servers whose createPlaylist answer holds no playlist. The client then lists the
    // playlists and takes the id of the latest one, provided its name is the one asked for.
    void createdPlaylistIsFoundByItsCreationTime_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("latest has the name") << "New" << std::optional<QString>("3");
        // The latest playlists have other names, so no id is given back rather than that of a
        // playlist somebody else made.
        QTest::newRow("someone else's is later") << "Other" << std::optional<QString>();
    }

    void createdPlaylistIsFoundByItsCreationTime()
    {
        QFETCH(QString, name);
        QFETCH(std::optional<QString>, expected);
        fake->answer(QStringLiteral("createPlaylist"), QByteArray());
        // Shared by all entries, "changed" included, so only the creation time can single out the
        // latest.
        const QByteArray counts = " songCount=\"0\" duration=\"0\" changed=\"2024-03-01T10:00:00Z\"";
        // The list is not in order of time: its last entry is neither the oldest nor the latest.
        // Ids 3 and 4 tie to the millisecond, and "New" must still lead to 3.
        fake->answer(QStringLiteral("getPlaylists"),
                     "<playlists>"
                     "<playlist id=\"1\" name=\"Old\"" + counts + " created=\"2024-01-01T10:00:00Z\"/>"
                     "<playlist id=\"3\" name=\"New\"" + counts + " created=\"2024-02-01T10:00:00.500Z\"/>"
                     "<playlist id=\"4\" name=\"Twin\"" + counts + " created=\"2024-02-01T10:00:00.500Z\"/>"
                     "<playlist id=\"2\" name=\"Mid\"" + counts + " created=\"2024-01-15T10:00:00Z\"/>"
                     "</playlists>");
        QCOMPARE(runTask(client->createPlaylist(name)), expected);
    }

    void deletePlaylistAnswersTrue()
    {
        // The fake's answer is empty, so the true stands for a call that did not fail.
        QVERIFY(runTask(client->deletePlaylist(QStringLiteral("p1"))));
        QCOMPARE(fake->requests(QStringLiteral("deletePlaylist")).value(0).query("id"), QStringLiteral("p1"));
    }
};

// The guiless main gives the tests a QCoreApplication, which is enough for network calls and needs
// no display.
QTEST_GUILESS_MAIN(TestSubsonicEdits)
#include "tst_subsonic_edits.moc"
