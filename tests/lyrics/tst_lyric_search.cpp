/*
 * Checks where a song's lyric comes from: the music server, the user's own lyric API, or neither.
 * searchLyrics takes a song, options and an environment that supplies the server, the settings,
 * the network state and the HTTP client; it returns the source's label with the hits. The server
 * is a stub that records its questions and the API is a local HTTP server that records requests,
 * so a test can compare both the answer and who was asked. Other tests call the API request, the
 * reply reader and the confirmation directly.
 */
#include "fakes/hostile/hostile_server.h"
#include "lyrics/custom_lyric_api.h"
#include "lyrics/lyric_search.h"
#include "server/config/server_config.h"
#include "server/http/general_http_client.h"
#include "server/http/http_client.h"
#include "support/fake_http_server.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/stub_music_service.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// A server whose lyric answer the test chooses; it counts what it was asked.
class LyricServer : public StubMusicService {
public:
    using StubMusicService::StubMusicService;
    QCoro::Task<QList<LyricsInfo>> getLyrics(LyricsQuery query) override
    {
        // Recorded before the throw, so a question that fails counts as asked too.
        asked.append(query);
        if (fails)
            throw std::runtime_error("connection refused");
        // a copy: the task's result is moved from what it is given
        co_return QList<LyricsInfo>(answer);
    }
    QList<LyricsInfo> answer;
    QList<LyricsQuery> asked;
    // When set, the task ends in an exception, which reaches whoever awaits it. That differs from
    // an empty answer, which is a valid reply.
    bool fails = false;
};

SongRow song(const QString& id = QStringLiteral("item-7"))
{
    Song s;
    s.serverType = QStringLiteral("subsonic");
    s.serverId = QStringLiteral("S1");
    s.sectionId = QStringLiteral("default");
    s.id = id;
    s.title = QStringLiteral("Ballad");
    // The ampersand is deliberate test data: sent unescaped in a query, it would end the album
    // value after "Nights ".
    s.album = QStringLiteral("Nights & Days");
    s.artists = {QStringLiteral("A"), QStringLiteral("B")};
    s.duration = 241;
    s.path = QStringLiteral("music/a/ballad.flac");
    return SongRow(s);
}

// What the lyric API replies in a row of sourceOrder. none is a 503 status, so the request still
// arrives and is counted; emptyBody and jsonEmpty both succeed without a lyric but lead to
// different outcomes.
enum class Reply { none, plainText, emptyBody, jsonList, jsonEmpty };

} // namespace

// Lets QtTest store these types in table columns and read them with QFETCH. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Reply)
Q_DECLARE_METATYPE(velorin::DataSourceType)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestLyricSearch : public QObject {
    Q_OBJECT

    std::shared_ptr<ServerConfig> m_config;
    // Owned here and lent to the search through environment(). It is rebuilt for each row, and
    // once in the middle of a test to stand for a new session.
    std::unique_ptr<LyricServer> m_server;
    std::unique_ptr<FakeHttpServer> m_api;
    HttpClient m_http;

    LyricSearchEnvironment environment(CustomApiSettings settings, bool network = true)
    {
        LyricSearchEnvironment env;
        // The empty deleter matters: m_server already owns the object, and a normal shared_ptr
        // would delete it a second time. The lambda looks at m_server on each call, so an
        // environment made earlier sees a server put in later.
        env.serverOf = [this](const SongRow&) { return std::shared_ptr<MusicService>(m_server.get(), [](MusicService*) {}); };
        // Captured by value, as the lambdas live on after this function's parameters are gone.
        env.networkUsable = [network] { return network; };
        env.settings = [settings] { return settings; };
        env.http = &m_http;
        return env;
    }

private slots:
    // QtTest runs this before each test function and before each data row, so the counts of
    // questions and requests start at zero and can be compared exactly.
    void init()
    {
        ServerConfig::Options options;
        options.username = QStringLiteral("u");
        m_config = ServerConfig::create(MusicServerType::subsonic, {}, {}, options);
        m_server = std::make_unique<LyricServer>(MusicServerType::subsonic, *m_config, &m_http);
        m_api = std::make_unique<FakeHttpServer>();
    }

    void sourceOrder_data()
    {
        QTest::addColumn<bool>("withUrl");
        QTest::addColumn<bool>("preferServer");
        QTest::addColumn<QString>("serverLyric");   // "-" for no hit at all
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("network");
        QTest::addColumn<DataSourceType>("label");
        QTest::addColumn<int>("serverAsked");
        QTest::addColumn<int>("apiAsked");
        QTest::addColumn<QString>("firstLyric");   // "-" for no hits

        QTest::newRow("server first, server answers") << true << true << "[00:01.000]s" << Reply::plainText << true
                                                      << DataSourceType::server << 1 << 0 << "[00:01.000]s";
        // Without a URL there is no custom source to try, so preferServer being false has no
        // effect and the API count stays 0.
        QTest::newRow("no lyric URL: only the server, whatever the order")
            << false << false << "" << Reply::plainText << true << DataSourceType::server << 1 << 0 << "";
        // A lyric of blanks does not count as an answer, so the search goes on to the API. Its
        // empty list is then the final result, and the label names the API, the source asked last.
        QTest::newRow("server first, blank server lyric: the custom answer, labelled custom even when empty")
            << true << true << "  " << Reply::jsonEmpty << true << DataSourceType::custom << 1 << 1 << "-";
        QTest::newRow("server first, no server hit: the custom text")
            << true << true << "-" << Reply::plainText << true << DataSourceType::custom << 1 << 1 << "[00:02.000]c";
        QTest::newRow("custom first with plain text: one custom hit")
            << true << false << "[00:01.000]s" << Reply::plainText << true << DataSourceType::custom << 0 << 1
            << "[00:02.000]c";
        // Falling back works in this direction too: an empty text body is no lyric, so both sides
        // are asked once and the server's answer wins.
        QTest::newRow("custom first with an empty body: the server is asked")
            << true << false << "[00:01.000]s" << Reply::emptyBody << true << DataSourceType::server << 1 << 1
            << "[00:01.000]s";
        QTest::newRow("custom first with a JSON list") << true << false << "-" << Reply::jsonList << true
                                                      << DataSourceType::custom << 0 << 1 << "[00:03.000]j1";
        // A 503 from the API is treated like having no lyric and does not end the search with an
        // error.
        QTest::newRow("custom first, the API is down: the server") << true << false << "[00:01.000]s" << Reply::none
                                                                  << true << DataSourceType::server << 1 << 1
                                                                  << "[00:01.000]s";
        // The network check comes before either source, so both counts stay 0 although both could
        // have answered.
        QTest::newRow("no network: nothing is asked") << true << false << "[00:01.000]s" << Reply::plainText << false
                                                     << DataSourceType::none << 0 << 0 << "-";
    }

    void sourceOrder()
    {
        QFETCH(bool, withUrl);
        QFETCH(bool, preferServer);
        QFETCH(QString, serverLyric);
        QFETCH(Reply, reply);
        QFETCH(bool, network);
        QFETCH(DataSourceType, label);
        QFETCH(int, serverAsked);
        QFETCH(int, apiAsked);
        QFETCH(QString, firstLyric);

        // "-" leaves the stub's list empty, while an empty or blank text still makes one hit. The
        // two cases have to be told apart because a server may return a hit without usable text.
        if (serverLyric != QLatin1String("-"))
            m_server->answer = {LyricsInfo{"Ballad", "A/B", "item-7", "Subsonic API", serverLyric}};
        switch (reply) {
        case Reply::none: m_api->route("GET", "/lyrics", FakeReply::withStatus(503)); break;
        case Reply::plainText: m_api->route("GET", "/lyrics", FakeReply::text("[00:02.000]c")); break;
        case Reply::emptyBody: m_api->route("GET", "/lyrics", FakeReply::text("")); break;
        case Reply::jsonEmpty: m_api->route("GET", "/lyrics", FakeReply::json("[]")); break;
        case Reply::jsonList:
            m_api->route("GET", "/lyrics",
                         FakeReply::json(R"([{"title":"T1","artist":"R1","id":"x1","lyrics":"[00:03.000]j1"},
                                             {"title":"T2","artist":"R2","lyrics":"[00:04.000]j2"}])"));
            break;
        }
        CustomApiSettings settings;
        settings.preferServerApi = preferServer;
        // An unset lyricUrl is what switches the custom source off; the route above exists either
        // way, so a wrong request would be counted.
        if (withUrl)
            settings.lyricUrl = m_api->url("/lyrics").toString();

        // The options are left at their defaults, so the order of the sources comes from
        // preferServerApi alone.
        const LyricSearchResult result = runTask(searchLyrics(song(), {}, environment(settings, network)));
        QCOMPARE(result.first, label);
        QCOMPARE(m_server->asked.size(), serverAsked);
        QCOMPARE(m_api->requestCount(), apiAsked);
        if (firstLyric == QLatin1String("-"))
            QVERIFY(result.second.isEmpty());
        else
            QCOMPARE(result.second.value(0).lyric, firstLyric);
        // Only the first lyric was compared above; this row also checks that the whole list comes
        // through and how a missing id is filled in.
        if (reply == Reply::jsonList && label == DataSourceType::custom) {
            QCOMPARE(result.second.size(), 2);
            QCOMPARE(result.second.at(0).id, QStringLiteral("x1"));
            // a hit without "id" takes the song's path
            QCOMPARE(result.second.at(1).id, QStringLiteral("music/a/ballad.flac"));
            QCOMPARE(result.second.at(1).plugin, QStringLiteral("Custom API"));
        }
    }

    // The request as the user's API sees it: the query in its order, the song's fields, and the
    // Authorization header whenever an authentication text is set, an empty one included.
    void customRequest_data()
    {
        QTest::addColumn<std::optional<QString>>("authentication");
        QTest::addColumn<bool>("headerSent");
        QTest::newRow("no authentication") << std::optional<QString>() << false;
        // An optional that holds a null QString is still set. Testing the text for emptiness
        // instead of the optional would lose this header.
        QTest::newRow("an empty authentication") << std::optional<QString>(QString()) << true;
        QTest::newRow("a token") << std::optional<QString>(QStringLiteral("Bearer s3cret")) << true;
    }

    void customRequest()
    {
        QFETCH(std::optional<QString>, authentication);
        QFETCH(bool, headerSent);
        m_api->route("GET", "/api/lyric", FakeReply::text("x"));
        CustomApiSettings settings;
        settings.preferServerApi = false;
        settings.lyricUrl = m_api->url("/api/lyric").toString();
        settings.authentication = authentication;
        LyricSearchOptions options;
        options.limit = 20;
        // The option must win over the song's own artists A and B, while title and album, not set
        // in the options, come from the song.
        options.artist = QStringLiteral("Someone Else");
        runTask(searchLyrics(song(), options, environment(settings)));

        const RecordedRequest r = m_api->lastRequest();
        // The order of the keys is compared as well. offset is sent although the test does not set
        // it, and has to arrive as 0.
        QCOMPARE(r.queryKeys(), (QStringList{"title", "artist", "album", "offset", "limit", "path", "duration"}));
        QCOMPARE(r.query("title"), QStringLiteral("Ballad"));
        QCOMPARE(r.query("artist"), QStringLiteral("Someone Else"));
        QCOMPARE(r.query("album"), QStringLiteral("Nights & Days"));
        QCOMPARE(r.query("offset"), QStringLiteral("0"));
        QCOMPARE(r.query("limit"), QStringLiteral("20"));
        QCOMPARE(r.query("path"), QStringLiteral("music/a/ballad.flac"));
        QCOMPARE(r.query("duration"), QStringLiteral("241"));
        // Presence is checked apart from the value, because an empty header and a missing one
        // would read the same by value.
        QCOMPARE(r.hasHeader("Authorization"), headerSent);
        // In the empty row a null QString meets an empty one; Qt treats them as equal, so the
        // comparison holds.
        if (headerSent)
            QCOMPARE(QString::fromUtf8(r.header("Authorization")), authentication.value());
    }

    void failedRequestIsLoggedWithoutTheSecret()
    {
        m_api->route("GET", "/api/lyric", FakeReply::withStatus(500, "boom"));
        LogCapture log;
        CustomLyricsRequest request;
        request.title = QStringLiteral("t");
        request.lyricUrl = m_api->url("/api/lyric").toString();
        request.authentication = QStringLiteral("Bearer topsecret-value");
        const QList<LyricsInfo> hits = runTask(requestCustomLyrics(request, &m_http));
        QVERIFY(hits.isEmpty());
        QVERIFY2(log.contains(QStringLiteral("获取歌词失败："), true), qPrintable(log.dump()));
        // Searching for a piece of the token also catches a copy that was cut short after it.
        QVERIFY2(!log.dump().contains(QStringLiteral("topsecret")), qPrintable(log.dump()));
    }

    // Replies of the wrong shape give no hits; a JSON reply is told by its content type only.
    void replyShapes_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("hits");
        QTest::newRow("an object, not a list") << QByteArray("application/json") << QByteArray(R"({"lyrics":"x"})") << 0;
        // The charset parameter must not hide the JSON type; taken as plain text, this body would
        // be counted as one lyric.
        QTest::newRow("an entry without lyrics") << QByteArray("application/json; charset=utf-8")
                                                 << QByteArray(R"([{"title":"a","artist":"b"}])") << 0;
        QTest::newRow("not JSON at all") << QByteArray("application/json") << QByteArray("[oops") << 0;
        // The body is not inspected: under text/plain the whole of it, brackets included, becomes
        // the lyric of a single hit.
        QTest::newRow("JSON text served as plain text is one lyric") << QByteArray("text/plain")
                                                                     << QByteArray(R"([{"lyrics":"x"}])") << 1;
        // A number where a text id is usual must not cost the hit its place in the list.
        QTest::newRow("a numeric id") << QByteArray("application/json")
                                      << QByteArray(R"([{"title":"a","artist":"b","id":12,"lyrics":"x"}])") << 1;
    }

    void replyShapes()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(int, hits);
        // The reader works on a type and a body alone, so these rows need no server; the request
        // is left at its defaults.
        CustomLyricsRequest request;
        QCOMPARE(readCustomLyricsReply(contentType, body, request).size(), hits);
    }

    void hostileLyricApis_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<qint64>("bodyBytes");
        // The shifts give 4 GiB here and 200 MiB in the next row, far more than the 8 MiB the test
        // lets the server send. The kind of hostility travels as an int, which needs no metatype
        // declaration.
        QTest::newRow("endless") << int(Hostility::endless) << (qint64(4) << 30);
        QTest::newRow("200 MiB announced") << int(Hostility::oversized) << (qint64(200) << 20);
        QTest::newRow("a byte at a time") << int(Hostility::slow) << qint64(1000);
        QTest::newRow("silent") << int(Hostility::silent) << qint64(0);
    }
    // A lyric API that sends without end, announces a huge answer, trickles or keeps silent
    // gives no lyric, in bounded memory and time, through the program's own client.
    void hostileLyricApis()
    {
        QFETCH(int, how);
        QFETCH(qint64, bodyBytes);
        // requestCustomLyrics is called below without a client, so the general one has to be set
        // up first.
        initGeneralHttpClient({});
        HostileServer api;
        api.misbehave("/lyric", Hostility(how));
        api.setBodyBytes(bodyBytes);
        api.setSlowIntervalMs(20);
        LogCapture log;
        CustomLyricsRequest request;
        request.title = QStringLiteral("Ballad");
        request.lyricUrl = api.baseUrl() + QStringLiteral("lyric");
        // The two limits cover different cases. A byte each 20 ms never reaches the 500 ms idle
        // limit, and 1000 such bytes would take 20 s, so the overall 1500 ms has to end it.
        // Silence already runs into the idle limit.
        request.idleTimeoutMs = 500;
        request.timeoutMs = 1500;
        const QList<LyricsInfo> hits = runTask(requestCustomLyrics(request));
        QVERIFY(hits.isEmpty());
        // Exactly one request: a failed attempt must not be repeated, which would double the
        // waiting time.
        QCOMPARE(api.hostileRequests(), 1);
        // what a bounded reader lets through its buffers, far from the whole
        QVERIFY2(api.bytesSent() < (qint64(8) << 20), qPrintable(QString::number(api.bytesSent())));
        QVERIFY2(log.contains(QStringLiteral("获取歌词失败："), true), qPrintable(log.dump()));
    }

    void oversizedLyricsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("lyrics");
        // 307200 bytes, above the limit of 262144; the 200 KiB row, at 204800, stays below it.
        const QByteArray huge(300 * 1024, 'l');
        QTest::newRow("a plain lyric of 300 KiB") << QByteArray("text/plain") << huge << QStringList{};
        QTest::newRow("a plain lyric of 200 KiB") << QByteArray("text/plain") << QByteArray(200 * 1024, 'l')
                                                  << QStringList{QString(200 * 1024, u'l')};
        // The limit applies to each lyric and not to the reply: this body is over 300 KiB as a
        // whole, yet the small second hit is kept and only the huge one is dropped.
        QTest::newRow("one huge hit among good ones")
            << QByteArray("application/json")
            << QByteArray(R"([{"title":"a","artist":"b","lyrics":")" + huge + R"("},{"title":"c","artist":"d","lyrics":"[00:01.00]ok"}])")
            << QStringList{"[00:01.00]ok"};
    }
    // No lyric larger than 256 KiB is taken from the user's API or from the server.
    void oversizedLyricsAreRefused()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, lyrics);
        m_api->route("GET", "/api/lyric", FakeReply::ok(body, contentType));
        CustomApiSettings settings;
        settings.preferServerApi = false;
        settings.lyricUrl = m_api->url("/api/lyric").toString();
        LyricSearchOptions options;
        options.limit = 2;
        options.source = DataSourceType::custom;
        const LyricSearchResult custom = runTask(searchLyrics(song(), options, environment(settings)));
        QStringList got;
        // Hits are gathered only under the custom label, so a result from another source cannot
        // pass for one from the API.
        if (custom.first == DataSourceType::custom)
            for (const LyricsInfo& hit : custom.second)
                got << hit.lyric;
        QCOMPARE(got, lyrics);

        // The same bytes now serve as the server's lyric, unparsed even where they are JSON. They
        // are plain ASCII, so the number of characters equals the number of bytes and body.size()
        // can be held against the limit.
        m_server->answer = {LyricsInfo{"a", "b", "1", "Subsonic API", QString::fromLatin1(body)}};
        const LyricSearchResult server = runTask(searchLyrics(song(), {}, environment(CustomApiSettings{})));
        QCOMPARE(server.second.isEmpty(), body.size() > kMaxLyricBytes);
    }

    // A song the server has no lyric for is asked about once while its client lives, however
    // often it plays; another song, or the same one under another title, is asked; a lyric, and
    // a question that failed, are asked again.
    void anAnswerWithoutLyricsIsKeptForTheSession_data()
    {
        QTest::addColumn<QString>("serverLyric"); // "-": no hit at all
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("askedForThreePlays");
        QTest::newRow("no hit") << "-" << false << 1;
        QTest::newRow("a blank lyric") << " \n " << false << 1;
        // One byte past the limit, since each letter is one byte. Such a lyric is refused, so it
        // is remembered as no answer and asked for once.
        QTest::newRow("a lyric too large to keep") << QString(kMaxLyricBytes + 1, u'a') << false << 1;
        // Only the lack of a lyric is remembered. A found lyric is fetched again on each play,
        // hence 3.
        QTest::newRow("a lyric") << "[00:01.000]s" << false << 3;
        // A failure says nothing about whether the server has a lyric, so it must not be
        // remembered; the stub counts all three attempts.
        QTest::newRow("the question fails") << "-" << true << 3;
    }
    void anAnswerWithoutLyricsIsKeptForTheSession()
    {
        QFETCH(QString, serverLyric);
        QFETCH(bool, fails);
        QFETCH(int, askedForThreePlays);
        if (serverLyric != QLatin1String("-"))
            m_server->answer = {LyricsInfo{"Ballad", "A/B", "item-7", "Subsonic API", serverLyric}};
        m_server->fails = fails;
        // One environment serves the whole test, so what is remembered can be seen to go with the
        // server client and not with the environment.
        const LyricSearchEnvironment env = environment(CustomApiSettings{});
        for (int play = 0; play < 3; ++play) {
            // The server's failure passes out of the search here, with no custom API set. An
            // exception is accepted only in the row that asks for one.
            try {
                runTask(searchLyrics(song(), {}, env));
            } catch (const std::exception&) {
                QVERIFY(fails);
            }
        }
        QCOMPARE(m_server->asked.size(), askedForThreePlays);

        // From here on the server answers normally, so the two further questions must each add
        // exactly one to the count.
        m_server->fails = false;
        runTask(searchLyrics(song(QStringLiteral("item-8")), {}, env));
        QCOMPARE(m_server->asked.size(), askedForThreePlays + 1);
        // The song keeps the id item-7 and only its title differs, which shows that the title is
        // part of what is remembered.
        LyricSearchOptions retitled;
        retitled.title = QStringLiteral("Ballad (live)");
        runTask(searchLyrics(song(), retitled, env));
        QCOMPARE(m_server->asked.size(), askedForThreePlays + 2);
        QCOMPARE(m_server->asked.last().title, QStringLiteral("Ballad (live)"));

        // a new client of the server (another session) asks again
        m_server = std::make_unique<LyricServer>(MusicServerType::subsonic, *m_config, &m_http);
        // env finds the new client by itself through serverOf. Its own record starts empty, so a
        // size of 1 means that the earlier "no lyric" was not carried over.
        runTask(searchLyrics(song(), {}, env));
        QCOMPARE(m_server->asked.size(), 1);
    }

    void confirmation()
    {
        m_api->route("POST", "/confirm", FakeReply::json("{}"));
        // The fields are filled by position, so their order in LyricConfirmation matters: the body
        // checks below tie the fourth to "lyrics" and the last to "lyricsId".
        LyricConfirmation lyric{"Ballad", "A/B", "Nights", "[00:01.000]x", "music/a.flac", QStringLiteral("x1")};
        LogCapture log;
        QVERIFY(runTask(confirmLyric(m_api->url("/confirm").toString(), QStringLiteral("tok"), lyric, &m_http)));
        QVERIFY(log.contains(QStringLiteral("歌词确认成功")));
        const QJsonObject body = m_api->lastRequest().json().object();
        QCOMPARE(body.value("lyricsId").toString(), QStringLiteral("x1"));
        QCOMPARE(body.value("lyrics").toString(), QStringLiteral("[00:01.000]x"));
        // The authentication text is sent as given, with no scheme put before it.
        QCOMPARE(m_api->lastRequest().header("Authorization"), QByteArray("tok"));

        // This route has to replace the earlier one for the same method and path, or the second
        // call would succeed again.
        m_api->route("POST", "/confirm", FakeReply::withStatus(404));
        // An error status comes back as false with a log entry and not as an exception, so a
        // caller needs to look at the result.
        QVERIFY(!runTask(confirmLyric(m_api->url("/confirm").toString(), std::nullopt, lyric, &m_http)));
        QVERIFY(log.contains(QStringLiteral("歌词确认失败："), true));
    }
};

QTEST_GUILESS_MAIN(TestLyricSearch)
#include "tst_lyric_search.moc"
