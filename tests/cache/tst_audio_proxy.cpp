/*
 * Runs a real AudioProxy between a raw socket player and a fake upstream server, then checks what
 * the player got, what the server was asked and what the cache folder holds. rawRequest calls the
 * proxy's token URL, the proxy asks the server named by m_base, and the save headers tell it which
 * cache file to write. Events from the bus are gathered in m_cached and m_completed. The file may
 * be finished after the player has its answer, so tests wait for an event or for activeRequests to
 * drop to zero before they look at the disk.
 */
#include "base/event_bus.h"
#include "cache/audio_cache.h"
#include "cache/audio_proxy.h"
#include "cache/cache_events.h"
#include "cache/cache_writer.h"
#include "audio_fixtures.h"
#include "raw_http_client.h"
#include "support/fake_http_server.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include <QSslConfiguration>
#include <QtTest>

#include <memory>

using namespace velorin;
using test::FakeReply;
using test::gzipped;
using test::rawRequest;

namespace {

QByteArray audioBytes(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    // i / 7 shifts the sequence, so it does not simply repeat every 256 bytes and a lost or
    // swapped block shows up in a comparison. i * 131 stays within int up to about 16 million
    // bytes.
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 131 + i / 7) & 0xff);
    return b;
}

} // namespace

class TestAudioProxy : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempAppFolder> m_folder;
    std::unique_ptr<test::FakeHttpServer> m_server;
    std::unique_ptr<AudioProxy> m_proxy;
    QString m_base;
    bool m_save = true;
    // 307200 bytes. The Content-Range rows of onlyWholeFilesAreCached spell this length out, so
    // the two have to change together.
    QByteArray m_song = audioBytes(300 * 1024);
    QList<SongCachedEvent> m_cached;
    QList<SongStreamCompletedEvent> m_completed;
    Subscription m_cachedSub, m_completedSub;

    QString cachePath(const QString& name = QStringLiteral("song1.mp3")) const
    {
        return QDir(audioCacheFolder()).filePath(name);
    }
    // Turns an upstream path into the request target for rawRequest: proxyUrlFor adds the token,
    // and the scheme, host and port are then cut off. start makes a new token, so build the target
    // after the last start.
    QByteArray proxyTarget(const QString& pathAndQuery) const
    {
        return QUrl(m_proxy->proxyUrlFor(QUrl(m_server->baseUrl() + pathAndQuery))).toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
    }
    QList<QPair<QByteArray, QByteArray>> saveHeaders(const QString& path, const QByteArray& id = "song1") const
    {
        return {{"X-Velorin-SavePath", AudioProxy::encodeSavePath(path)}, {"X-Velorin-AudioId", id}};
    }
    // Looks for the marker as well as the file, since a marker left behind would still be a trace
    // of an abandoned download.
    bool noCacheFiles(const QString& path) const
    {
        return !QFile::exists(path) && !QFile::exists(cacheMarkerPath(path));
    }

private slots:
    void init()
    {
        // The temporary folder comes first, because audioCacheFolder has to resolve inside it, and
        // the server comes before m_base, which needs its URL.
        m_folder = std::make_unique<test::TempAppFolder>();
        QDir().mkpath(audioCacheFolder());
        m_server = std::make_unique<test::FakeHttpServer>();
        m_base = m_server->baseUrl() + QStringLiteral("/music");
        m_save = true;
        AudioProxyOptions options;
        // Both callbacks read the members when they are called, so a test can change m_base or
        // m_save after the proxy has started.
        options.baseUrl = [this] { return m_base; };
        options.saveWhenStreaming = [this] { return m_save; };
        m_proxy = std::make_unique<AudioProxy>(options);
        QVERIFY(m_proxy->start());
        // One test object serves the whole run, so events from the test before would otherwise
        // still be in the lists.
        m_cached.clear();
        m_completed.clear();
        m_cachedSub = appEventBus().on<SongCachedEvent>(this, [this](const SongCachedEvent& e) { m_cached << e; });
        m_completedSub = appEventBus().on<SongStreamCompletedEvent>(
            this, [this](const SongStreamCompletedEvent& e) { m_completed << e; });
    }
    void cleanup()
    {
        // The proxy goes first, while the server it reads from and the folder it writes to still
        // exist.
        m_proxy.reset();
        m_server.reset();
        m_folder.reset();
    }

    void startLogsPortAndRestartBindsAgain()
    {
        test::LogCapture log;
        const quint16 first = m_proxy->port();
        const QByteArray firstToken = m_proxy->token();
        // Calling start on a running proxy closes it and opens it again. The new token means that
        // URLs handed out earlier no longer match.
        QVERIFY(m_proxy->start());
        QVERIFY(log.contains(QStringLiteral("代理服务已关闭")));
        QVERIFY(log.contains(QStringLiteral("代理服务已启动，端口号: %1").arg(m_proxy->port())));
        QVERIFY(m_proxy->isRunning());
        QCOMPARE(m_proxy->token().size(), 32); // 128 bits as hex
        QVERIFY(m_proxy->token() != firstToken);
        QVERIFY(m_proxy->proxyUrlFor(QUrl("http://h/a/b?x=1")).startsWith(
            QStringLiteral("http://127.0.0.1:%1/%2/a/b?x=1").arg(m_proxy->port()).arg(QString::fromLatin1(m_proxy->token()))));
        Q_UNUSED(first);
    }

    void streamsForwardsAndCachesTheWholeSong()
    {
        m_server->route("GET", "/music/rest/stream.view", FakeReply::ok(m_song, "audio/mpeg").slowBody(64 * 1024, 5));
        const QString path = cachePath();
        auto headers = saveHeaders(path);
        // The range starts at 0 and the server answers 200 with the whole song, so the answer can
        // still be cached.
        headers << qMakePair(QByteArray("Range"), QByteArray("bytes=0-"))
                << qMakePair(QByteArray("Authorization"), QByteArray("Bearer abc"))
                << qMakePair(QByteArray("X-Velorin-Other"), QByteArray("secret"));
        const auto r = rawRequest(m_proxy->port(), "GET", proxyTarget("/music/rest/stream.view?id=7&u=me&t=x"), headers);
        QVERIFY(r.complete);
        QCOMPARE(r.status, 200);
        QVERIFY(r.body == m_song);
        QCOMPARE(r.header("connection"), QByteArray("close"));

        QCOMPARE(m_server->requestCount(), 1);
        const auto up = m_server->lastRequest();
        QCOMPARE(up.target, QByteArray("/music/rest/stream.view?id=7&u=me&t=x"));
        // The Host sent upstream names the real server and not the proxy's own address, which is
        // what rawRequest put in its Host header.
        QCOMPARE(up.header("Host"), QUrl(m_server->baseUrl()).authority().toUtf8());
        QCOMPARE(up.header("Range"), QByteArray("bytes=0-"));
        QCOMPARE(up.header("Authorization"), QByteArray("Bearer abc"));
        // The headers are dropped by their prefix: X-Velorin-Other, which the proxy has no use for
        // in this test, must not reach the server either.
        for (const auto& h : up.headers)
            QVERIFY2(!h.first.toLower().startsWith("x-velorin-"), h.first.constData());
        QVERIFY(!up.hasHeader("Via"));

        // The player having the last byte does not mean the file is finished; the completed event
        // does, so the disk is read after it.
        QVERIFY(test::waitUntil([&] { return !m_completed.isEmpty(); }));
        QCOMPARE(m_completed.first().songId, QStringLiteral("song1"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == m_song);
        QVERIFY(!QFile::exists(cacheMarkerPath(path)));
        QVERIFY(m_cached.isEmpty()); // no tags in this body
    }

    void lyricsInTagsArePosted()
    {
        const QString mp3 = test::makeTaggedAudio(m_folder->root(), "mp3", QStringLiteral("[00:01.00]第一行\n[00:02.00]second"));
        // The fixture depends on an ffmpeg program being installed, so its absence skips the test
        // and does not fail it.
        if (mp3.isEmpty())
            QSKIP("ffmpeg could not write the fixture");
        QFile f(mp3);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        m_server->route("GET", "/music/stream", FakeReply::ok(bytes, "audio/mpeg"));
        const QString path = cachePath("7.mp3");
        const auto r = rawRequest(m_proxy->port(), "GET", proxyTarget("/music/stream?id=7"), saveHeaders(path, "7"));
        QVERIFY(r.complete);
        QVERIFY(test::waitUntil([&] { return !m_completed.isEmpty(); }));
        // There is no separate wait for this event: it has to have been posted by the time the
        // completed event is seen.
        QCOMPARE(m_cached.size(), 1);
        QCOMPARE(m_cached.first().songId, QStringLiteral("7"));
        QCOMPARE(m_cached.first().lyric, QStringLiteral("[00:01.00]第一行\n[00:02.00]second"));
    }

    void withoutSaveWhenStreamingTheFileGoesButTheEventStays()
    {
        // With saving off the download still runs through the cache path, as the event shows, but
        // neither the file nor its marker may remain afterwards.
        m_save = false;
        m_server->route("GET", "/music/s", FakeReply::ok(m_song, "audio/mpeg"));
        const QString path = cachePath();
        QVERIFY(rawRequest(m_proxy->port(), "GET", proxyTarget("/music/s"), saveHeaders(path)).complete);
        QVERIFY(test::waitUntil([&] { return !m_completed.isEmpty(); }));
        QVERIFY(noCacheFiles(path));
    }

    void playerLeavingEarlyStillCachesTheWholeSong()
    {
        const QByteArray big = audioBytes(2 * 1024 * 1024);
        m_server->route("GET", "/music/s", FakeReply::ok(big, "audio/flac").slowBody(64 * 1024, 2));
        const QString path = cachePath("song1.flac");
        // The player hangs up after 209715 of 2097152 bytes. The proxy has to go on reading from
        // the server without it until the file is whole.
        const auto r = rawRequest(m_proxy->port(), "GET", proxyTarget("/music/s"), saveHeaders(path), big.size() / 10);
        QVERIFY(!r.complete);
        QVERIFY(test::waitUntil([&] { return !m_completed.isEmpty(); }, 10000));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == big);
        QVERIFY(!QFile::exists(cacheMarkerPath(path)));
    }

    void upstreamClosingMidBodyLeavesNoFile()
    {
        // The server sends 100 KB of the 300 KB it promised and closes.
        m_server->route("GET", "/music/s", FakeReply::ok(m_song, "audio/mpeg").closeMidBody(100 * 1024));
        const QString path = cachePath();
        test::LogCapture log;
        const auto r = rawRequest(m_proxy->port(), "GET", proxyTarget("/music/s"), saveHeaders(path));
        QVERIFY(!r.complete); // the player sees a broken body, not a short song
        // No completed event will come for a broken download, so the end of the request is the
        // sign that the clean-up is over.
        QVERIFY(test::waitUntil([&] { return m_proxy->activeRequests() == 0; }));
        QVERIFY(noCacheFiles(path));
        QVERIFY(log.contains(QStringLiteral("缓存失败："), true));
        QVERIFY(m_completed.isEmpty());
    }

    // Answers that must reach the player unchanged but never become a complete cache file.
    void onlyWholeFilesAreCached_data()
    {
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("contentRange");
        QTest::addColumn<bool>("cached");
        // First and last byte are counted from zero, so the last one of 307200 bytes is 307199.
        const QByteArray full = "bytes 0-307199/307200";
        QTest::newRow("200") << QByteArray() << 200 << QByteArray("audio/mpeg") << QByteArray() << true;
        QTest::newRow("206 covering the whole file") << QByteArray("bytes=0-") << 206 << QByteArray("audio/mpeg") << full << true;
        QTest::newRow("206 tail of a seek") << QByteArray("bytes=1000-") << 206 << QByteArray("audio/mpeg")
                                            << QByteArray("bytes 1000-307199/307200") << false;
        // The range starts at 0 and has as many bytes as the body, but the total of 999999 shows
        // that the file goes on.
        QTest::newRow("206 from 0 but not to the end") << QByteArray("bytes=0-") << 206 << QByteArray("audio/mpeg")
                                                       << QByteArray("bytes 0-307199/999999") << false;
        // The status alone would allow caching; the start of 1000 in the request is what rules it
        // out.
        QTest::newRow("200 to a ranged request from the middle") << QByteArray("bytes=1000-") << 200
                                                                 << QByteArray("audio/mpeg") << QByteArray() << false;
        QTest::newRow("404 page") << QByteArray() << 404 << QByteArray("text/html") << QByteArray() << false;
        // A Subsonic server can report a failure with status 200, so the content type has to keep
        // the error text from being stored as a song.
        QTest::newRow("Subsonic error as 200 XML") << QByteArray() << 200 << QByteArray("text/xml; charset=utf-8")
                                                   << QByteArray() << false;
        QTest::newRow("error as 200 JSON") << QByteArray() << 200 << QByteArray("application/json") << QByteArray() << false;
        QTest::newRow("416") << QByteArray("bytes=0-") << 416 << QByteArray("text/plain") << QByteArray("bytes */307200") << false;
    }
    void onlyWholeFilesAreCached()
    {
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, contentRange);
        QFETCH(bool, cached);
        // The body is the same whole song in each row, so the decision to cache can come from
        // nothing but the status and headers.
        FakeReply reply = FakeReply::ok(m_song, contentType);
        reply.status = status;
        if (!contentRange.isEmpty())
            reply.withHeader("Content-Range", contentRange);
        m_server->route("GET", "/music/s", reply);
        const QString path = cachePath();
        auto headers = saveHeaders(path);
        if (!range.isEmpty())
            headers << qMakePair(QByteArray("Range"), range);
        const auto r = rawRequest(m_proxy->port(), "GET", proxyTarget("/music/s"), headers);
        QVERIFY(r.complete);
        QCOMPARE(r.status, status);
        QVERIFY(r.body == m_song);
        if (!contentRange.isEmpty())
            QCOMPARE(r.header("Content-Range"), contentRange);
        QVERIFY(test::waitUntil([&] { return m_proxy->activeRequests() == 0; }));
        if (cached)
            QVERIFY(test::waitUntil([&] { return !m_completed.isEmpty(); }));
        // Gives a late event or file time to turn up, so that the rows expecting none do not pass
        // just by looking too early.
        test::processEvents(50);
        QCOMPARE(QFile::exists(path), cached);
        QVERIFY(!QFile::exists(cacheMarkerPath(path)));
        QCOMPARE(m_completed.size(), cached ? 1 : 0);
    }

    void aSecondRequestForTheSamePathDoesNotWrite()
    {
        m_server->route("GET", "/music/s", FakeReply::ok(m_song, "audio/mpeg").slowBody(32 * 1024, 20));
        const QString path = cachePath();
        // A bare socket is used because rawRequest would not return until the first answer had
        // ended, and the two downloads have to overlap.
        auto first = std::make_unique<QTcpSocket>();
        first->connectToHost(QHostAddress::LocalHost, m_proxy->port());
        QVERIFY(first->waitForConnected(2000));
        QByteArray req = "GET " + proxyTarget("/music/s") + " HTTP/1.1\r\nHost: x\r\nX-Velorin-SavePath: " +
                         AudioProxy::encodeSavePath(path) + "\r\nX-Velorin-AudioId: song1\r\n\r\n";
        first->write(req);
        // The second request must not be sent before the first one holds the path, or it could
        // become the writer itself.
        QVERIFY(test::waitUntil([&] { return CacheWriter::isActive(path); }));
        const auto second = rawRequest(m_proxy->port(), "GET", proxyTarget("/music/s"), saveHeaders(path));
        QVERIFY(second.complete);
        QVERIFY(second.body == m_song);
        QVERIFY(test::waitUntil([&] { return !m_completed.isEmpty(); }, 10000));
        // Both players get the song, but one writer means one event and a file that the second
        // download has not mixed into.
        QCOMPARE(m_completed.size(), 1);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == m_song);
    }

    void requestsWithoutTheTokenAreRefused_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("no token") << QByteArray("/music/s");
        QTest::newRow("wrong token") << QByteArray("/0123456789abcdef0123456789abcdef/music/s");
        // The first path segment has to equal the token; merely beginning with it is not enough.
        QTest::newRow("token as a longer segment") << QByteArray("/TOKENx/music/s");
    }
    void requestsWithoutTheTokenAreRefused()
    {
        QFETCH(QByteArray, target);
        // The data function runs before init has made the proxy, so the row holds a placeholder
        // that is filled in here.
        target.replace("TOKEN", m_proxy->token());
        m_server->route("GET", "/music/s", FakeReply::ok(m_song, "audio/mpeg"));
        const QString path = cachePath();
        const auto r = rawRequest(m_proxy->port(), "GET", target, saveHeaders(path));
        QCOMPARE(r.status, 403);
        // The refusal comes before the server is contacted.
        QCOMPARE(m_server->requestCount(), 0);
        QVERIFY(noCacheFiles(path));
    }

    void savePathsOutsideTheCacheWriteNothing_data()
    {
        QTest::addColumn<QString>("relative");
        // From vl_caches/songs this leads to a file x beside vl_caches, two levels up.
        QTest::newRow("climbs out") << QStringLiteral("../../x");
        QTest::newRow("absolute elsewhere") << QStringLiteral("ABS");
        QTest::newRow("the folder itself") << QStringLiteral(".");
    }
    void savePathsOutsideTheCacheWriteNothing()
    {
        QFETCH(QString, relative);
        const QString elsewhere = QDir(m_folder->support()).filePath("victim.txt");
        const QString path = relative == QLatin1String("ABS") ? elsewhere : QDir(audioCacheFolder()).filePath(relative);
        // Resolves "." and ".." in the text of the path, so the checks below look at the place
        // where a file would really land.
        const QString resolved = QDir::cleanPath(path);
        m_server->route("GET", "/music/s", FakeReply::ok(m_song, "audio/mpeg"));
        const auto r = rawRequest(m_proxy->port(), "GET", proxyTarget("/music/s"), saveHeaders(path));
        QVERIFY(r.complete);
        QVERIFY(r.body == m_song); // the song still plays
        test::processEvents(50);
        // For the row "." the resolved path is the cache folder, which exists, so a directory is
        // accepted here and a file is not.
        QVERIFY(!QFile::exists(resolved) || QFileInfo(resolved).isDir());
        QVERIFY(!QFile::exists(resolved + ".caching"));
        QVERIFY(!QFile::exists(elsewhere));
        QVERIFY(m_completed.isEmpty());
    }

    void savePathEncodingRoundTrips_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("spaces and backslashes") << QStringLiteral("/tmp/a b\\c.mp3") << QByteArray("/tmp/a%20b%5Cc.mp3");
        QTest::newRow("brackets and percent") << QStringLiteral("/x/[1]%.mp3") << QByteArray("/x/%5B1%5D%25.mp3");
        // The plus sign has to stay a plus in both directions and must not be read back as a
        // space.
        QTest::newRow("reserved characters stay") << QStringLiteral("C:/a;b=c&d,e+f.mp3") << QByteArray("C:/a;b=c&d,e+f.mp3");
        // One character becomes three escapes because its UTF-8 form, E6 AD 8C, is encoded byte by
        // byte.
        QTest::newRow("non-ASCII") << QStringLiteral("/歌.mp3") << QByteArray("/%E6%AD%8C.mp3");
    }
    void savePathEncodingRoundTrips()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, encoded);
        QCOMPARE(AudioProxy::encodeSavePath(path), encoded);
        QCOMPARE(AudioProxy::decodeSavePath(encoded), path);
    }

    void cachePathWithSpacesIsRestoredExactly()
    {
        m_server->route("GET", "/music/s", FakeReply::ok(m_song, "audio/mpeg"));
        const QString path = cachePath(QStringLiteral("a b\\c [x].mp3"));
        QVERIFY(rawRequest(m_proxy->port(), "GET", proxyTarget("/music/s"), saveHeaders(path)).complete);
        QVERIFY(test::waitUntil([&] { return !m_completed.isEmpty(); }));
        // The header carries the name in its encoded form, but the file on disk has to bear the
        // original one, with its space, backslash and brackets.
        QVERIFY(QFile::exists(path));
    }

    void gzipAnswersArriveDecoded()
    {
        const QByteArray xml = QByteArray("<subsonic-response status=\"ok\">") + QByteArray(2000, 'a') + "</subsonic-response>";
        FakeReply reply = FakeReply::ok(gzipped(xml), "text/xml");
        reply.withHeader("Content-Encoding", "gzip").withHeader("Warning", "199 upstream \"note\"");
        m_server->route("GET", "/music/rest/ping", reply);
        const auto r = rawRequest(m_proxy->port(), "GET", proxyTarget("/music/rest/ping"));
        QVERIFY(r.complete);
        QVERIFY(r.body == xml);
        QVERIFY(!r.hasHeader("Content-Encoding"));
        // The length the server gave counts compressed bytes and would be wrong for the decoded
        // body, so it has to go along with the encoding header.
        QVERIFY(!r.hasHeader("Content-Length"));
        // The proxy's own note is added after the server's warning, which is kept.
        QCOMPARE(r.header("Warning"), QByteArray("199 upstream \"note\", 214 velorin-proxy \"GZIP decoded\""));
        // rawRequest sent no Accept-Encoding, so what the server saw was put there by the proxy.
        QVERIFY(!m_server->lastRequest().header("Accept-Encoding").isEmpty());
    }

    // The server's own framing as the proxy's upstream client reads it off the wire.
    void serverFramingsReachThePlayer_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("cached"); // the whole body arrived, so the player's copy ends properly too
        const QByteArray audio = "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\n";
        const QByteArray xml = QByteArray(300, 'x');
        const QByteArray packed = gzipped(xml);
        const QByteArray half = packed.left(packed.size() / 2);
        // Two chunks of 5 and 6 bytes make the 11 bytes of "hello world"; the extension after the
        // first size and the trailer line must not end up in the body.
        QTest::newRow("chunked with extension and trailer")
            << audio + "Transfer-Encoding: chunked\r\n\r\n5;x=1\r\nhello\r\n6\r\n world\r\n0\r\nX-T: 1\r\n\r\n" << 200
            << QByteArray("hello world") << true;
        QTest::newRow("interim 100 first")
            << "HTTP/1.1 100 Continue\r\n\r\n" + audio + "Content-Length: 5\r\n\r\nhello" << 200 << QByteArray("hello") << true;
        // With neither length nor chunks, the close is the regular end of the body, so this answer
        // counts as whole.
        QTest::newRow("ends when the server closes") << audio + "\r\nhello" << 200 << QByteArray("hello") << true;
        // Ten bytes are promised and five arrive, so here the same close means a cut.
        QTest::newRow("shorter than its length") << audio + "Content-Length: 10\r\n\r\nhello" << 200 << QByteArray("hello")
                                                 << false;
        QTest::newRow("chunks cut off") << audio + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n" << 200
                                        << QByteArray("hello") << false;
        // The chunk border falls in the middle of the compressed data, so the decoder has to carry
        // its state from one chunk to the next.
        QTest::newRow("gzip in chunks")
            << "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n" +
                   QByteArray::number(half.size(), 16) + "\r\n" + half + "\r\n" +
                   QByteArray::number(packed.size() - half.size(), 16) + "\r\n" + packed.mid(half.size()) + "\r\n0\r\n\r\n"
            << 200 << xml << true;
        // By its HTTP framing this answer ends properly, at the close. Just the unfinished gzip
        // stream shows that half of it is lacking.
        QTest::newRow("gzip cut off") << audio + "Content-Encoding: gzip\r\n\r\n" + half << 200 << QByteArray() << false;
        QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH_9\r\n\r\n") << 500 << QByteArray() << false;
    }
    void serverFramingsReachThePlayer()
    {
        QFETCH(QByteArray, raw);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, cached);
        m_server->route("GET", "/music/s", FakeReply::rawBytes(raw));
        const QString path = cachePath();
        const auto r = rawRequest(m_proxy->port(), "GET", proxyTarget("/music/s"), saveHeaders(path));
        if (status != 200) {
            QCOMPARE(r.status, status); // the proxy's own error answer
        } else if (cached) {
            QVERIFY(r.complete);
            QCOMPARE(r.status, status);
            QCOMPARE(r.body, body);
        } else {
            // Cut: the connection is reset, whatever part of the answer got out first.
            QVERIFY(!r.complete);
            // Status 0 means that the reset came before a status line reached the player.
            QVERIFY(r.status == 0 || r.status == status);
        }
        QVERIFY(test::waitUntil([&] { return m_proxy->activeRequests() == 0; }));
        if (cached) {
            QVERIFY(test::waitUntil([&] { return !m_completed.isEmpty(); }));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), body);
        } else {
            test::processEvents(50);
            QVERIFY(noCacheFiles(path));
        }
        QVERIFY(!QFile::exists(cacheMarkerPath(path)));
    }

    // https goes through the network client, which brings TLS; the cache is written the same way.
    void httpsServersAreStreamedAndCached()
    {
        QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = saved;
        trusting.addCaCertificate(test::FakeHttpServer::testCertificate());
        QSslConfiguration::setDefaultConfiguration(trusting);
        auto tls = test::FakeHttpServer::https();
        tls->route("GET", "/music/s", FakeReply::ok(m_song, "audio/mpeg").slowBody(64 * 1024, 2));
        // The proxy takes the server from m_base. proxyTarget still starts from m_server's URL,
        // but the path and query are all that is used of it, so the request goes to tls.
        m_base = tls->baseUrl() + QStringLiteral("/music");
        QVERIFY(m_proxy->start()); // a new client that takes the trusting configuration
        const QString path = cachePath();
        const auto r = rawRequest(m_proxy->port(), "GET", proxyTarget("/music/s"), saveHeaders(path));
        // The default configuration belongs to the whole process. It is put back before the checks
        // below, because a failed QVERIFY leaves the test at once and later tests would inherit
        // it.
        QSslConfiguration::setDefaultConfiguration(saved);
        QVERIFY(r.complete);
        QCOMPARE(r.status, 200);
        QVERIFY(r.body == m_song);
        QVERIFY(test::waitUntil([&] { return !m_completed.isEmpty(); }));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == m_song);
    }

    void redirectsComeBackThroughTheProxy_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("expected");
        QTest::newRow("inside the base") << QStringLiteral("BASE/music/other/x?y=1") << QStringLiteral("/TOKEN/music/other/x?y=1");
        // A relative location is resolved against the request, so x.mp3 replaces the last segment
        // of /music/rest/stream.
        QTest::newRow("relative") << QStringLiteral("x.mp3") << QStringLiteral("/TOKEN/music/rest/x.mp3");
        // A target outside the base is passed on as it is, and the player goes there without the
        // proxy.
        QTest::newRow("another host") << QStringLiteral("http://cdn.invalid/f.mp3") << QStringLiteral("http://cdn.invalid/f.mp3");
    }
    void redirectsComeBackThroughTheProxy()
    {
        QFETCH(QString, location);
        QFETCH(QString, expected);
        location.replace("BASE", m_server->baseUrl());
        expected.replace("TOKEN", QString::fromLatin1(m_proxy->token()));
        m_server->route("GET", "/music/rest/stream", FakeReply::redirect(location));
        const auto r = rawRequest(m_proxy->port(), "GET", proxyTarget("/music/rest/stream"));
        QCOMPARE(r.status, 302);
        QCOMPARE(QString::fromUtf8(r.header("Location")), expected);
        QCOMPARE(m_server->requestCount(), 1); // not followed upstream
    }

    void headIsAnsweredWithoutABody()
    {
        m_server->route("HEAD", "/music/s", FakeReply::ok(m_song, "audio/mpeg"));
        const auto r = rawRequest(m_proxy->port(), "HEAD", proxyTarget("/music/s"), saveHeaders(cachePath()));
        QCOMPARE(r.status, 200);
        // The length is that of the body a GET would bring, though none follows.
        QCOMPARE(r.header("Content-Length"), QByteArray::number(m_song.size()));
        QVERIFY(r.raw.endsWith("\r\n\r\n"));
        QCOMPARE(m_server->lastRequest().method, QByteArray("HEAD"));
        // The request carried save headers, but without a body there is nothing to cache, not even
        // an empty file.
        QVERIFY(noCacheFiles(cachePath()));
    }

    // A connection that hangs up before its request is whole asks nothing of the server and
    // is not kept.
    void aPlayerLeavingMidRequestIsForgotten_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("nothing") << QByteArray();
        QTest::newRow("half a head") << QByteArray("GET /");
        // The blank line that ends a request head is left out, so the proxy is still waiting for
        // more.
        QTest::newRow("all of a head but its end") << QByteArray("GET {target} HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    }
    void aPlayerLeavingMidRequestIsForgotten()
    {
        QFETCH(QByteArray, sent);
        sent.replace("{target}", proxyTarget("/music/s"));
        // Held in the gate until its head is whole (a promised body is refused, tst_proxy_abuse).
        const auto held = [&] { return m_proxy->waitingConnections() + m_proxy->activeRequests(); };
        QTcpSocket player;
        player.connectToHost(QHostAddress::LocalHost, m_proxy->port());
        QVERIFY(player.waitForConnected(5000));
        player.write(sent);
        // With nothing to send, waitForBytesWritten returns false, which is no failure in the
        // "nothing" row.
        QVERIFY(player.waitForBytesWritten(5000) || sent.isEmpty());
        // The connection has to be seen as held first. Otherwise the wait for zero below could
        // succeed before the proxy had even accepted it.
        QVERIFY(test::waitUntil([&] { return held() == 1; }));
        player.disconnectFromHost();
        QVERIFY(test::waitUntil([&] { return held() == 0; }));
        QCOMPARE(m_server->requestCount(), 0);
    }

    void noCurrentServerAnswersAnError()
    {
        // An empty base stands for having no current server; the proxy has to answer by itself and
        // log the failure.
        m_base.clear();
        test::LogCapture log;
        const auto r = rawRequest(m_proxy->port(), "GET", proxyTarget("/music/s"), saveHeaders(cachePath()));
        QCOMPARE(r.status, 500);
        QVERIFY(log.contains(QStringLiteral("缓存失败："), true));
        QVERIFY(noCacheFiles(cachePath()));
    }

    void streamUrlsInLogsAreMasked()
    {
        test::LogCapture log;
        m_base = QStringLiteral("http://127.0.0.1:1/music"); // nothing listens on port 1
        const auto r = rawRequest(m_proxy->port(), "GET", proxyTarget("/music/s?u=me&t=tok123&s=salt99"));
        QCOMPARE(r.status, 500);
        // Waiting for the failure line makes sure that something was logged, so the search below
        // is not made in an empty log.
        QVERIFY(log.waitFor(QStringLiteral("缓存失败：")));
        test::processEvents();
        const QString all = log.dump();
        QVERIFY2(!all.contains("tok123") && !all.contains("salt99"), qPrintable(all));
        // The token opens the proxy to whoever holds it, so it must stay out of the log just like
        // the t and s values of the query.
        QVERIFY2(!all.contains(QString::fromLatin1(m_proxy->token())), qPrintable(all));
    }
};

// QCoreApplication is enough here, since sockets and timers need an event loop but no display.
QTEST_GUILESS_MAIN(TestAudioProxy)
#include "tst_audio_proxy.moc"
