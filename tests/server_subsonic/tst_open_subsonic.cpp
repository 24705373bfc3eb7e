#include "model/unreadable_items.h"
#include "support/run_task.h"
#include "support/subsonic_client_fixture.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

Q_DECLARE_METATYPE(velorin::test::FakeReply)

namespace {

// Songs of the shapes servers send: plain, with "artists" children (newer than the schema),
// with a cover only under "coverArt", with dates and numbers, one whose track is not a number.
const QByteArray kSongs
    = R"(<song id="s1" title="Été 夜曲" album="Å" albumId="al1" artist="Li" artistId="r1" track="3" year="2001")"
      R"( size="8600000" duration="215" bitRate="320" suffix="mp3" contentType="audio/mpeg" isDir="false")"
      R"( coverArt="cv1" path="Li/Å/3.mp3" created="2021-04-05T06:07:08Z" starred="2022-01-01T00:00:00Z"/>)"
      R"(<song id="s2" title="Two" isDir="false" created="2020-01-01T00:00:00"><artists id="a1" name="One"/>)"
      R"(<artists id="a2" name="二"/></song>)"
      R"(<song id="s3" title="Bad" isDir="false" track="one" created="2020-01-01T00:00:00"/>)"
      R"(<song id="s4" title="Four" parent="p4" isDir="false" userRating="4" playCount="7" created="2020-01-01T00:00:00"/>)";

QString fullForm(const Song& song)
{
    const auto date = [](const std::optional<QDateTime>& value) {
        return value ? value->toString(Qt::ISODateWithMs) : QStringLiteral("none");
    };
    return song.toString() + QLatin1Char('|') + song.serverType + QLatin1Char('|') + song.artists.join(u'/')
        + QLatin1Char('|') + song.artistIds.join(u'/') + QLatin1Char('|') + date(song.createTime)
        + QLatin1Char('|') + date(song.starred);
}

QStringList formsOf(const QList<Song>& songs)
{
    QStringList forms;
    for (const Song& song : songs)
        forms << fullForm(song);
    return forms;
}

} // namespace

// A Subsonic server that announces OpenSubsonic is asked the library pages in JSON; one that
// does not never sees a format parameter (the fake notes one as a problem).
class TestOpenSubsonic : public QObject, SubsonicFakeFixture {
    Q_OBJECT

    // The status check a sync starts with; the server's answers carry the flag or not.
    void checkStatus()
    {
        fake->answer(QStringLiteral("getScanStatus"), R"(<scanStatus scanning="false" count="4"/>)");
        runTask(client->getServerInfo());
    }

    bool lastAskedJson(const QString& endpoint) const
    {
        return fake->requests(endpoint).last().query(QStringLiteral("f")) == QLatin1String("json");
    }

    QList<Song> songPage()
    {
        SongQuery query;
        query.pageSize = 50;
        return runTask(client->getSongs(query)).items;
    }

private slots:
    void init()
    {
        openFakeClient();
        fake->allowOffSchema(QStringLiteral("artists children and a track that is no number"));
    }

    void cleanup()
    {
        const QStringList problems = closeFakeClient();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    void formFollowsTheAnnouncement()
    {
        fake->answer(QStringLiteral("search3"), "<searchResult3>" + kSongs + "</searchResult3>");
        fake->answer(QStringLiteral("getAlbumList2"),
                     R"(<albumList2><album id="al1" name="Å" songCount="1" duration="60" created="2024-01-01T00:00:00"/></albumList2>)");
        fake->answer(QStringLiteral("getGenres"), "<genres/>");
        const auto albumPage = [&] {
            AlbumQuery query;
            query.pageSize = 20;
            return runTask(client->getAlbums(query)).items;
        };

        checkStatus();
        QVERIFY(!client->speaksOpenSubsonic());
        QCOMPARE(songPage().size(), 3);
        QVERIFY(!lastAskedJson(QStringLiteral("search3")));

        fake->setOpenSubsonic(true);
        checkStatus();
        QVERIFY(client->speaksOpenSubsonic());
        QCOMPARE(songPage().size(), 3);
        QVERIFY(lastAskedJson(QStringLiteral("search3")));
        QCOMPARE(albumPage().value(0).id, QStringLiteral("al1"));
        QVERIFY(lastAskedJson(QStringLiteral("getAlbumList2")));
        // A search for a text is no sync page: it stays in XML.
        runTask(client->serverSearch(QStringLiteral("Été")));
        QVERIFY(!lastAskedJson(QStringLiteral("search3")));

        // An answer without the flag in between does not switch back; the server's ping does.
        fake->setOpenSubsonic(false);
        runTask(client->getGenres());
        QVERIFY(client->speaksOpenSubsonic());
        fake->setOpenSubsonic(true);
        QCOMPARE(songPage().size(), 3);
        QVERIFY(lastAskedJson(QStringLiteral("search3")));
        fake->setOpenSubsonic(false);
        checkStatus();
        QVERIFY(!client->speaksOpenSubsonic());
        QCOMPARE(songPage().size(), 3);
        QVERIFY(!lastAskedJson(QStringLiteral("search3")));
    }

    // The same page read from XML and from JSON gives the same songs, and leaves out the same
    // unreadable one, counted.
    void jsonPagesGiveTheSongsOfXmlPages()
    {
        fake->answer(QStringLiteral("search3"), "<searchResult3>" + kSongs + "</searchResult3>");
        checkStatus();
        const qint64 before = unreadableItemCount();
        const QList<Song> fromXml = songPage();
        QCOMPARE(unreadableItemCount(), before + 1);

        fake->setOpenSubsonic(true);
        checkStatus();
        const QList<Song> fromJson = songPage();
        QVERIFY(lastAskedJson(QStringLiteral("search3")));
        QCOMPARE(unreadableItemCount(), before + 2);
        QCOMPARE(formsOf(fromJson), formsOf(fromXml));
        QCOMPARE(fromJson.value(0).coverArtId, std::optional<QString>(QStringLiteral("cv1")));
        QCOMPARE(fromJson.value(1).artists, (QStringList{QStringLiteral("One"), QStringLiteral("二")}));
    }

    void failedEnvelopeFailsAsInXml_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<MSExceptionType>("type");
        QTest::newRow("wrong password (40)") << 40 << MSExceptionType::invalidUsernameOrPassword;
        QTest::newRow("not allowed (50)") << 50 << MSExceptionType::insufficientPermissions;
        QTest::newRow("unknown code (77)") << 77 << MSExceptionType::serverError;
    }
    void failedEnvelopeFailsAsInXml()
    {
        QFETCH(int, code);
        QFETCH(MSExceptionType, type);
        fake->fail(QStringLiteral("search3"), code, QStringLiteral("refused"));
        checkStatus();
        const auto asXml = errorOf([&] { songPage(); });
        fake->setOpenSubsonic(true);
        checkStatus();
        const auto asJson = errorOf([&] { songPage(); });
        QVERIFY(lastAskedJson(QStringLiteral("search3")));
        QVERIFY(asXml && asJson);
        QCOMPARE(asJson->type, type);
        QCOMPARE(asJson->type, asXml->type);
        QCOMPARE(asJson->code, asXml->code);
    }

    // What the XML check refuses, the JSON check refuses too, as a response parse error.
    void badJsonAnswersAreRefused_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::newRow("not JSON by its content type")
            << FakeReply::ok(R"({"subsonic-response":{"status":"ok","version":"1.15.0"}})", "text/plain");
        QTest::newRow("malformed") << FakeReply::json(R"({"subsonic-response":{"status":"ok",)");
        QTest::newRow("no envelope") << FakeReply::json(R"({"status":"ok"})");
        QTest::newRow("envelope not an object") << FakeReply::json(R"({"subsonic-response":[]})");
        QTest::newRow("an array") << FakeReply::json(R"([{"subsonic-response":{"status":"ok"}}])");
        QTest::newRow("empty") << FakeReply::json(QByteArray());
    }
    void badJsonAnswersAreRefused()
    {
        QFETCH(FakeReply, reply);
        fake->setOpenSubsonic(true);
        checkStatus();
        fake->reply(QStringLiteral("search3"), reply);
        const auto refused = errorOf([&] { songPage(); });
        QVERIFY(refused);
        QCOMPARE(refused->type, MSExceptionType::responseParseError);
    }
};

QTEST_GUILESS_MAIN(TestOpenSubsonic)
#include "tst_open_subsonic.moc"
