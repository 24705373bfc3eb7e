/*
 * Checks the requests the client sends for playlist edits, deletions, favourites, scrobbles,
 * lyrics and server information, and how it reads the answers, including failures. Most tests run
 * once for Jellyfin and once for Emby, as the two differ in paths, parameters and formats. A test
 * calls make() for a signed-in client on a small generated library, scripts special answers with
 * answerNext() where it needs them, calls the client and inspects the recorded requests through
 * last(). cleanup() then reports what the fake found wrong and drops the fixture.
 */
#include "media_browser_fixture.h"

#include "server/errors/console_trace.h"
#include "server/http/http_error.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <QtTest>

#include <ctime>

using namespace velorin;
using namespace velorin::test;

namespace {

// Switches the process's time zone for the lifetime of the object.
class TimeZoneOverride {
public:
    // Both members read the old state before the body changes TZ. The flag is needed because
    // qgetenv() returns an empty array for an unset variable as well as for an empty one.
    explicit TimeZoneOverride(const QByteArray& zone) : m_previous(qgetenv("TZ")), m_hadPrevious(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        // The C library keeps its own copy of the zone, so a change to TZ has to be announced with
        // tzset(), here and again on restoring.
        tzset();
    }
    ~TimeZoneOverride()
    {
        if (m_hadPrevious)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_previous;
    bool m_hadPrevious;
};

} // namespace

class TestMediaBrowserEdits : public QObject {
    Q_OBJECT

    std::unique_ptr<MediaBrowserFixture> m_fixture;

    // The library has ten songs, s1 to s10, and one playlist, p1. signIn() clears the request
    // record and the change counter, so a test counts from zero. The returned reference is valid
    // until cleanup() or the next make().
    MediaBrowserFixture& make(bool emby)
    {
        m_fixture = std::make_unique<MediaBrowserFixture>(emby);
        m_fixture->fake.generateLibrary(10, 2, 2, 1);
        m_fixture->signIn();
        return *m_fixture;
    }
    RecordedRequest last() const { return m_fixture->fake.http().lastRequest(); }

private slots:
    void cleanup() { verifyAndDrop(m_fixture); }

    void kinds_data() { addKindRows(); }

    void createPlaylist_data() { kinds_data(); }
    void createPlaylist()
    {
        QFETCH(bool, emby);
        auto& f = make(emby);
        // The generated library already holds p1, so the fake names the new playlist p2.
        QCOMPARE(runTask(f.client().createPlaylist("Road trip")), std::optional<QString>("p2"));
        // Emby takes the new playlist's fields from the query, Jellyfin from a JSON body.
        if (emby) {
            QCOMPARE(last().query("Name"), QString("Road trip"));
            QCOMPARE(last().query("Ids"), QString());
            QCOMPARE(last().query("MediaType"), QString("Audio"));
        } else {
            QCOMPARE(last().json().object(), QJsonObject({{"Name", "Road trip"}, {"Ids", QJsonArray()},
                                                          {"UserId", "u1"}, {"MediaType", "Audio"}}));
            // Any 2xx is an accepted edit.
            f.fake.answerNext("POST", "/Playlists", FakeReply::json(R"({"Id":"x"})", 201));
            QCOMPARE(runTask(f.client().createPlaylist("Other")), std::optional<QString>("x"));
        }
    }

    void updatePlaylistRouting_data() { kinds_data(); }
    void updatePlaylistRouting()
    {
        QFETCH(bool, emby);
        auto& f = make(emby);
        // Kept from before the edits, so that the rename check below can swap the name alone and
        // require the other fields to be unchanged.
        const QJsonObject before = f.fake.playlistNow(1);

        // Adds and removals both go, each its own call.
        PlaylistUpdate both;
        both.songIdsToAdd = {"s1", "s2"};
        both.itemIdsToRemove = {"e1"};
        f.fake.http().clearRequests();
        QVERIFY(runTask(f.client().updatePlaylist("p1", both)));
        // The order counts too: the add is expected first, the removal second.
        const QList<RecordedRequest> sent = f.fake.http().requests();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].method, QByteArray("POST"));
        QCOMPARE(sent[0].path, QString("/Playlists/p1/Items"));
        // Compares the raw query to pin the encoding: both songs go in one Ids parameter, and the
        // comma of "s1,s2" is sent as %2C.
        QCOMPARE(sent[0].rawQuery, QByteArray("Ids=s1%2Cs2&UserId=u1"));
        QCOMPARE(sent[1].method, QByteArray("DELETE"));
        QCOMPARE(sent[1].query("entryIds"), QString("e1"));

        // A rename changes the name and nothing else the user set.
        PlaylistUpdate rename;
        rename.name = "New";
        QVERIFY(runTask(f.client().updatePlaylist("p1", rename)));
        QJsonObject expected = before;
        expected.insert("Name", "New");
        QCOMPARE(f.fake.playlistNow(1), expected);
        if (!emby)
            QCOMPARE(last().json().object(), QJsonObject({{"Name", "New"}}));

        // An empty update sends nothing.
        f.fake.http().clearRequests();
        // With nothing to do the update still reports success, and the count below shows that no
        // request was needed for it.
        QVERIFY(runTask(f.client().updatePlaylist("p1", PlaylistUpdate{})));
        QCOMPARE(f.fake.http().requestCount(), 0);
    }

    // Emby answers an add with how many songs went in: a song it did not take is no success.
    void embyAddOfASongTheServerLacksFails()
    {
        auto& f = make(true);
        PlaylistUpdate add;
        // s99 lies outside the ten generated songs, so only s1 can go in. The second add, with two
        // songs that exist, shows that the failure comes from the missing song.
        add.songIdsToAdd = {"s1", "s99"};
        QVERIFY(!runTask(f.client().updatePlaylist("p1", add)));
        add.songIdsToAdd = {"s1", "s2"};
        QVERIFY(runTask(f.client().updatePlaylist("p1", add)));
    }

    // Every call of an update is checked: an add accepted and a removal refused is no success.
    void updatePlaylistFailsWhenAnyCallFails_data()
    {
        QTest::addColumn<bool>("emby");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        // Gives six rows, three calls for two kinds of server. The add and removal paths are the
        // same for both, but a rename goes to /Items/p1 on Emby and to /Playlists/p1 on Jellyfin.
        for (const bool emby : {false, true}) {
            const char* kind = emby ? "emby" : "jellyfin";
            QTest::addRow("%s add", kind) << emby << QByteArray("POST") << QString("/Playlists/p1/Items");
            QTest::addRow("%s remove", kind) << emby << QByteArray("DELETE") << QString("/Playlists/p1/Items");
            QTest::addRow("%s rename", kind) << emby << QByteArray("POST") << QString(emby ? "/Items/p1" : "/Playlists/p1");
        }
    }
    void updatePlaylistFailsWhenAnyCallFails()
    {
        QFETCH(bool, emby);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        auto& f = make(emby);
        // Sets all three parts, so the update has an add, a removal and a rename to make, and the
        // row decides which of them gets the 500. A result taken from just one of the calls would
        // miss a failure in the others.
        PlaylistUpdate all;
        all.songIdsToAdd = {"s1"};
        all.itemIdsToRemove = {"e1"};
        all.name = "New";
        f.fake.answerNext(method, path, FakeReply::withStatus(500));
        bool accepted = true;
        try {
            accepted = runTask(f.client().updatePlaylist("p1", all));
        } catch (...) {
            accepted = false; // a refusal may be raised as well as answered
        }
        QVERIFY(!accepted);
    }

    // A 200 answer that is not what was asked (a proxy's sign-in page) says what came instead.
    void answerOfTheWrongKindSaysWhatCame_data() { kinds_data(); }
    void answerOfTheWrongKindSaysWhatCame()
    {
        QFETCH(bool, emby);
        auto& f = make(emby);
        f.fake.answerNext("GET", "/Users/u1/Items", FakeReply::html("<html><body>Sign in to the gateway</body></html>"));
        // Stays empty if nothing is thrown, so a page quietly accepted as an empty list fails the
        // check below as well.
        QString message;
        try {
            runTask(f.client().getPlaylists(20));
        } catch (const std::exception& e) {
            message = QString::fromUtf8(e.what());
        }
        QVERIFY2(message.contains(QStringLiteral("text/html")) && message.contains(QStringLiteral("Sign in to the gateway")),
                 qPrintable(message));
    }

    void deleteAndFavourites_data() { kinds_data(); }
    void deleteAndFavourites()
    {
        QFETCH(bool, emby);
        auto& f = make(emby);
        QVERIFY(runTask(f.client().deletePlaylist("p1")));
        QCOMPARE(last().method, QByteArray("DELETE"));
        QCOMPARE(last().path, QString("/Items/p1"));
        // A deletion answered with 200 and a body must count as success too, whatever status the
        // fake gives by itself.
        f.fake.answerNext("DELETE", "/Items/p1", FakeReply::json("{}", 200));
        QVERIFY(runTask(f.client().deletePlaylist("p1")));

        QVERIFY(runTask(f.client().deleteItems({"s1", "s2"})));
        // Both items go in one request, joined by a comma; query() gives the decoded value.
        QCOMPARE(last().query("Ids"), QString("s1,s2"));

        // The target names a song and an album, and the last request is the one for the song.
        QVERIFY(runTask(f.client().star(StarTarget{QString("s1"), std::nullopt, QString("al1")})));
        QCOMPARE(last().method, QByteArray("POST"));
        QCOMPARE(last().path, QString("/Users/u1/FavoriteItems/s1"));
        QVERIFY(runTask(f.client().unstar(StarTarget{std::nullopt, QString("ar1"), std::nullopt})));
        QCOMPARE(last().method, QByteArray("DELETE"));
        QCOMPARE(last().path, QString("/Users/u1/FavoriteItems/ar1"));
        // An answer of 204, which has no body to read, is a success as well.
        f.fake.answerNext("POST", "/Users/u1/FavoriteItems/al1", FakeReply::withStatus(204));
        QVERIFY(runTask(f.client().star(StarTarget{std::nullopt, std::nullopt, QString("al1")})));
    }

    void scrobbleTimeIsUtcInEveryZone_data()
    {
        QTest::addColumn<bool>("emby");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("datePlayed");
        // Both zones had another offset on 1 January 1970 than on 5 March 2024.
        for (const QByteArray zone : {QByteArray("Europe/London"), QByteArray("Australia/Sydney")}) {
            // Both formats stand for the same moment, 14:07:09 UTC. London was one hour ahead of
            // UTC on 1 January 1970 but level with it on 5 March 2024, and Sydney went from ten
            // hours to eleven, so an offset taken from the wrong date shows up as a shift of one
            // hour.
            QTest::addRow("jellyfin %s", zone.constData()) << false << zone << "2024-03-05T14:07:09.000";
            QTest::addRow("emby %s", zone.constData()) << true << zone << "20240305140709";
        }
    }
    void scrobbleTimeIsUtcInEveryZone()
    {
        QFETCH(bool, emby);
        QFETCH(QByteArray, zone);
        QFETCH(QString, datePlayed);
        // Set before the client does its work and restored when the function returns, even if a
        // check fails on the way.
        const TimeZoneOverride override(zone);
        auto& f = make(emby);
        // Built in UTC, so the start time is the same number in both zones. Sent as Sydney's local
        // time it would read 01:07:09 on 6 March.
        const qint64 start = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC).toMSecsSinceEpoch();
        runTask(f.client().scrobble("s3", true, start));
        QCOMPARE(last().method, QByteArray("POST"));
        QCOMPARE(last().path, QString("/Users/u1/PlayedItems/s3"));
        QCOMPARE(last().query("datePlayed"), datePlayed);
    }

    void lyrics()
    {
        {
            auto& f = make(false);
            // Start counts in steps of 100 nanoseconds: 834560000 / 10000000 is 83.456 seconds,
            // which gives [01:23.456]. The second line has no Start and must come out without a
            // time tag.
            f.fake.lyricLines = QJsonArray{QJsonObject{{"Start", qint64(834560000)}, {"Text", "text"}},
                                           QJsonObject{{"Text", "untimed"}}};
            const QList<LyricsInfo> hits = runTask(f.client().getLyrics({"Artist", 1, std::nullopt, "s1", "Title"}));
            QCOMPARE(last().path, QString("/Audio/s1/Lyrics"));
            QCOMPARE(hits.size(), 1);
            QCOMPARE(hits.first().lyric, QString("[01:23.456] text\nuntimed"));
            QCOMPARE(hits.first().plugin, QString("Emby API"));
            QCOMPARE(hits.first().id, QString("s1"));
        }
        // Checks and drops the Jellyfin fixture by hand, because make() would replace it without
        // looking at its problems.
        cleanup();
        auto& f = make(true);
        // 37234560000 steps are 3723.456 seconds, that is 62 minutes and 3.456 seconds.
        f.fake.trackEvents = QJsonArray{QJsonObject{{"StartPositionTicks", qint64(37234560000)}, {"Text", "late"}}};
        // Emby's lyrics id needs two parts, a media source and a stream number. "ms1" lacks the
        // number, so the result is empty and no request goes out; "ms1,3" gives the path with ms1
        // and Subtitles/3 below.
        QVERIFY(runTask(f.client().getLyrics({"A", 1, QString("ms1"), "s1", "T"})).isEmpty());
        QCOMPARE(f.fake.http().requestCount(), 0);
        const QList<LyricsInfo> hits = runTask(f.client().getLyrics({"A", 1, QString("ms1,3"), "s1", "T"}));
        QCOMPARE(last().path, QString("/Items/s1/ms1/Subtitles/3/Stream.js"));
        // Here the client's identity and its token travel in the URL, which is why the next test
        // looks at what gets printed.
        QCOMPARE(last().queryKeys(), (QStringList{"X-Emby-Client", "X-Emby-Device-Name", "X-Emby-Device-Id",
                                                  "X-Emby-Client-Version", "api_key"}));
        QCOMPARE(last().query("X-Emby-Client"), QString("Velorin"));
        // Past one hour the minutes keep counting.
        QCOMPARE(hits.first().lyric, QString("[62:03.456] late"));
        QCOMPARE(hits.first().plugin, QString("Emby API"));
    }

    void embyLyricTokenIsNeverPrinted()
    {
        auto& f = make(true);
        // Replaces the token after sign-in with one that has a space and an ampersand, so its
        // encoded form differs from the plain one. The fake has to be told to accept it.
        f.credentials().token = "secret tok&1";
        f.fake.acceptToken("secret tok&1");
        // The 500 forces the error path, where the request's URL could end up in the exception,
        // the console trace or the log.
        f.fake.answerNext("GET", "/Items/s1/ms1/Subtitles/3/Stream.js", FakeReply::text("nope", 500));
        QStringList console;
        const ConsoleTraceTap tap([&](const QString& line) { console << line; });
        LogCapture logs;
        try {
            runTask(f.client().getLyrics({"A", 1, QString("ms1,3"), "s1", "T"}));
            QFAIL("a 500 must fail");
        } catch (const HttpError& error) {
            QVERIFY(!error.toString().contains("secret"));
        }
        // Shows that the token really was in the URL, and the next check that something was
        // traced; without both, the search below could pass with nothing to find.
        QVERIFY(last().rawQuery.contains("api_key=secret%20tok%261"));
        QVERIFY(!console.isEmpty());
        // Looks for the start of the token and for its encoded end, so a line that hides only one
        // half still fails.
        for (const QString& line : console + logs.messages())
            QVERIFY2(!line.contains("secret") && !line.contains("tok%261"), qPrintable(line));
    }

    void serverInfo_data()
    {
        QTest::addColumn<bool>("emby");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("failureText");
        QTest::newRow("jellyfin") << false << "Jellyfin" << "failed to fetch scan status: ";
        QTest::newRow("emby") << true << "Emby" << "failed to fetch scheduled tasks: ";
    }
    void serverInfo()
    {
        QFETCH(bool, emby);
        QFETCH(QString, type);
        QFETCH(QString, failureText);
        auto& f = make(emby);
        f.fake.scheduledTasks = QJsonArray{QJsonObject{{"Key", "RefreshLibrary"}, {"State", "Running"},
                                                       {"LastExecutionResult",
                                                        QJsonObject{{"StartTimeUtc", "2024-03-05T10:00:00.0000000Z"}}}}};
        const MusicServerInfo info = runTask(f.client().getServerInfo());
        QCOMPARE(info.type, std::optional<QString>(type));
        QCOMPARE(info.serverVersion, std::optional<QString>("4.8.1"));
        QVERIFY(info.scanStatus->scanning);
        // Equals the ten generated songs although the counting request checked below has a Limit
        // of 1, so the number can't come from counting the returned items.
        QCOMPARE(info.scanStatus->count, std::optional<qint64>(10));
        QCOMPARE(info.scanStatus->lastScan, std::optional<QDateTime>(QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC)));
        // QDateTime compares moments, so the same time held as local time would pass the check
        // above; the time spec needs its own.
        QCOMPARE(info.scanStatus->lastScan->timeSpec(), Qt::UTC);
        QVERIFY(f.server->info);
        QCOMPARE(f.changes, 2);  // sections, then the info
        const auto requests = f.fake.http().requests();
        QCOMPARE(requests.first().path, QString(emby ? "/Users/u1/Views" : "/UserViews"));
        QCOMPARE(requests.at(1).path, QString("/ScheduledTasks"));
        const RecordedRequest count = f.fake.http().requests("/Users/u1/Items").first();
        QCOMPARE(count.query("Limit"), QString("1"));
        QCOMPARE(count.query("SortBy"), QString("Random"));

        // Idle, a missing start time, and an unreadable task list.
        ScanStatus idle;
        // "soon" is no date, so the last scan stays unset while the idle state is still read.
        f.fake.scheduledTasks = QJsonArray{QJsonObject{{"Key", "RefreshLibrary"}, {"State", "Idle"},
                                                       {"LastExecutionResult", QJsonObject{{"StartTimeUtc", "soon"}}}}};
        runTask(f.client().getScanStatus(idle));
        QVERIFY(!idle.scanning);
        QVERIFY(!idle.lastScan);

        QStringList console;
        // Placed after the idle call, so the count below covers just the call with the unreadable
        // list.
        const ConsoleTraceTap tap([&](const QString& line) { console << line; });
        // An object in place of the list must not make getServerInfo() fail: it still returns,
        // with scanning false, and leaves one line that starts with the text for this kind of
        // server.
        f.fake.scheduledTasks = QJsonObject{{"not", "a list"}};
        const MusicServerInfo still = runTask(f.client().getServerInfo());
        QVERIFY(!still.scanStatus->scanning);
        QCOMPARE(console.size(), 1);
        QVERIFY2(console.first().startsWith(failureText), qPrintable(console.first()));

        console.clear();
        ScanStatus partial;
        // The task is running but has no last result. The state must still be taken over, and the
        // missing part leaves one line on the console, counted from the clear above.
        f.fake.scheduledTasks = QJsonArray{QJsonObject{{"Key", "RefreshLibrary"}, {"State", "Running"}}};
        runTask(f.client().getScanStatus(partial));
        QVERIFY(partial.scanning);
        QCOMPARE(console.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestMediaBrowserEdits)
#include "tst_media_browser_edits.moc"
