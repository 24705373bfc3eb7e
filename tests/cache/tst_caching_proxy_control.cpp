/*
 * Runs CachingProxyControl against a fake HTTP server and checks where an item opens from: a
 * complete cache file, the local proxy, or the plain stream URL when no proxy runs. The hooks set
 * in init supply the server address, stream URL, request headers and cache path, so each test
 * steers the outcome through the files it creates and through whether it calls restart. The last
 * steps are tied together by streaming a song through the proxy and then opening it from the
 * cache.
 */
#include "cache/audio_cache.h"
#include "cache/cache_writer.h"
#include "cache/caching_proxy_control.h"
#include "raw_http_client.h"
#include "support/fake_http_server.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include <QtTest>

using namespace velorin;
using test::FakeReply;

class TestCachingProxyControl : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TempAppFolder> m_app;
    std::unique_ptr<test::FakeHttpServer> m_server;
    std::unique_ptr<CachingProxyControl> m_control;
    QueueItem m_item;
    QString m_path;
    const HttpHeaders m_auth{{"X-Emby-Token", "tok"}};

    // Empty bytes just create the file, which is all a marker needs. The QFile closes on leaving
    // scope, so the content is written before the caller goes on. A failed QVERIFY returns from
    // this helper only, not from the test.
    void touch(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A missing or differently typed entry yields a default QueueItem, which the id comparisons in
    // the tests then catch.
    static QueueItem infoOf(const MediaItem& media) { return media.extras.value("audioInfo").value<QueueItem>(); }

private slots:
    void init()
    {
        m_app = std::make_unique<test::TempAppFolder>();
        QDir().mkpath(audioCacheFolder());
        m_server = std::make_unique<test::FakeHttpServer>();
        m_item = QueueItem{};
        m_item.id = QStringLiteral("4_srv_lib_item 9");
        // The space shows where a path is percent-encoded: the proxy URL carries item%209, while
        // the plain stream URL keeps the space.
        m_item.itemId = QStringLiteral("item 9");
        m_path = QDir(audioCacheFolder()).filePath(QStringLiteral("4_srv_lib_item 9.flac"));
        CachingProxyHooks hooks;
        hooks.baseUrl = [this] { return m_server->baseUrl(); };
        hooks.streamUrl = [this](const QueueItem& item) {
            return m_server->baseUrl() + QStringLiteral("/Audio/%1/stream?api_key=k").arg(item.itemId);
        };
        hooks.requestHeaders = [this](const QueueItem&) { return m_auth; };
        hooks.cachedAudioPath = [this](const QueueItem&) { return m_path; };
        // With saving on, media that goes through the proxy also carries the save path and audio
        // id headers.
        hooks.saveWhenStreaming = [] { return true; };
        m_control = std::make_unique<CachingProxyControl>(hooks);
    }
    void cleanup()
    {
        // The hooks reach into m_server when called, so the control is destroyed before the
        // server.
        m_control.reset();
        m_server.reset();
        m_app.reset();
    }

    void completeCacheFileOpensAsFile_data()
    {
        QTest::addColumn<bool>("proxyRuns");
        QTest::newRow("proxy running") << true;
        QTest::newRow("no proxy") << false;
    }
    void completeCacheFileOpensAsFile()
    {
        QFETCH(bool, proxyRuns);
        if (proxyRuns)
            test::runTask(m_control->restart());
        touch(m_path, "audio");
        const MediaItem media = m_control->mediaForItem(m_item);
        // The URL is the raw path behind the scheme, with its space left unencoded, and it is the
        // same whether or not the proxy runs.
        QCOMPARE(media.url, QStringLiteral("file://") + m_path);
        QVERIFY(media.headers.isEmpty());
        QCOMPARE(infoOf(media).id, m_item.id);
    }

    void unfinishedFileIsDeletedAndTheItemStreams_data()
    {
        QTest::addColumn<bool>("proxyRuns");
        QTest::newRow("through the proxy") << true;
        QTest::newRow("plain stream URL") << false;
    }
    void unfinishedFileIsDeletedAndTheItemStreams()
    {
        QFETCH(bool, proxyRuns);
        if (proxyRuns)
            test::runTask(m_control->restart());
        touch(m_path, "half");
        // Only this marker sets the file apart from the complete one in the previous test.
        touch(cacheMarkerPath(m_path), {});
        test::LogCapture log;
        const MediaItem media = m_control->mediaForItem(m_item);
        QVERIFY(!QFile::exists(m_path));
        QVERIFY(!QFile::exists(cacheMarkerPath(m_path)));
        // The message is required only when debug logging is enabled; otherwise the second half of
        // the condition lets the test pass.
        QVERIFY(log.contains(QStringLiteral("删除未完成的缓存文件：") + m_path) || !logLevelEnabled(LogLevel::debug));
        QCOMPARE(infoOf(media).id, m_item.id);
        QCOMPARE(media.headers.first(), m_auth.first());
        // Without a proxy nothing can save the stream, so only the server's own header is left.
        if (!proxyRuns) {
            QCOMPARE(media.url, m_server->baseUrl() + "/Audio/item 9/stream?api_key=k");
            QCOMPARE(media.headers.size(), 1);
            return;
        }
        const QString port = QString::number(m_control->proxy().port());
        // The proxy address and its token replace the server's base URL, and the stream path and
        // query follow with the space encoded.
        QCOMPARE(media.url, QStringLiteral("http://127.0.0.1:%1/%2/Audio/item%209/stream?api_key=k")
                                .arg(port, QString::fromLatin1(m_control->proxy().token())));
        QCOMPARE(media.headers.size(), 3);
        QCOMPARE(media.headers[1], qMakePair(QByteArray("X-Velorin-SavePath"), AudioProxy::encodeSavePath(m_path)));
        QCOMPARE(media.headers[2], qMakePair(QByteArray("X-Velorin-AudioId"), m_item.id.toUtf8()));
    }

    void aStreamedItemOpensFromTheCacheNextTime()
    {
        const QByteArray song(200 * 1024, 's');
        m_server->route("GET", "/Audio/item 9/stream", FakeReply::ok(song, "audio/flac"));
        test::runTask(m_control->restart());
        const MediaItem first = m_control->mediaForItem(m_item);
        const QUrl url(first.url);
        // Removing scheme and authority leaves the path and query, which is the form a request
        // line needs: the token, then /Audio/item%209/stream?api_key=k.
        const auto r = test::rawRequest(quint16(url.port()), "GET", url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority),
                                        first.headers);
        QVERIFY(r.complete);
        QVERIFY(r.body == song);
        QCOMPARE(m_server->lastRequest().header("X-Emby-Token"), QByteArray("tok"));
        // The client may have the whole body before the cache file is finished. Asking for the
        // item while the marker is still there would delete the file, so the test waits for the
        // marker to go.
        QVERIFY(test::waitUntil([&] { return QFile::exists(m_path) && !QFile::exists(cacheMarkerPath(m_path)); }));
        QCOMPARE(m_control->mediaForItem(m_item).url, QStringLiteral("file://") + m_path);
    }

    // Unlike mediaForItem without a proxy, this returns the same stream URL with no headers, not
    // even the server's token header.
    void streamMediaHasNoHeaders()
    {
        const MediaItem media = m_control->streamMediaForItem(m_item);
        QCOMPARE(media.url, m_server->baseUrl() + "/Audio/item 9/stream?api_key=k");
        QVERIFY(media.headers.isEmpty());
        QCOMPARE(infoOf(media).id, m_item.id);
    }
};

QTEST_GUILESS_MAIN(TestCachingProxyControl)
#include "tst_caching_proxy_control.moc"
