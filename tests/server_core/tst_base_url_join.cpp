/*
 * Checks address building at two levels. The first test joins plain strings and passes the result
 * back through resolveProxyTarget, without any server. The second stores a fake HTTP server's
 * address with four different endings, sends a real request through a client and builds stream and
 * cover links from it, then compares their paths with one expected folder. The fake services must
 * be registered before a client is created.
 */
#include "fake_music_service.h"

#include "cache/proxy_http.h"
#include "server/urls/cover_urls.h"
#include "server/urls/stream_urls.h"
#include "server/urls/url_join.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

// A stored base URL with or without its trailing "/": every place that joins it with a path
// must keep the base's port and folder.
class TestBaseUrlJoin : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the tests. The unchecked cast to FakeMusicService further down
    // relies on it.
    void initTestCase() { registerFakeServices(); }

    void joinKeepsPortAndFolder_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("port, no slash") << "http://h:4533" << "rest/ping" << "http://h:4533/rest/ping";
        QTest::newRow("port, slash") << "http://h:4533/" << "rest/ping" << "http://h:4533/rest/ping";
        QTest::newRow("folder, no slash") << "https://h/music" << "rest/ping" << "https://h/music/rest/ping";
        QTest::newRow("folder, slash") << "https://h/music/" << "rest/ping" << "https://h/music/rest/ping";
        // The "?" has to remain the start of the query and not be escaped into the path.
        QTest::newRow("query kept") << "http://h:8096" << "Items?a=1&b=2" << "http://h:8096/Items?a=1&b=2";
        QTest::newRow("colon in first segment") << "http://h:32400" << "music/:/transcode" << "http://h:32400/music/:/transcode";
    }
    void joinKeepsPortAndFolder()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        const QUrl joined = joinUrl(base, path);
        QCOMPARE(joined.toString(QUrl::FullyEncoded), expected);
        // The proxy gets the joined URL's whole path and sends it to the same place.
        const QByteArray target = joined.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority).mid(1);
        QCOMPARE(resolveProxyTarget(QUrl(base), target).toString(QUrl::FullyEncoded), expected);
    }

    void requestsAndLinksReachTheStoredBase_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("folder");
        // suffix is what gets appended to the stored address; folder is the path prefix expected,
        // with a slash at both ends so that "rest/ping" can follow directly.
        QTest::newRow("bare host") << "" << "/";
        QTest::newRow("bare host, slash") << "/" << "/";
        QTest::newRow("folder") << "/music" << "/music/";
        QTest::newRow("folder, slash") << "/music/" << "/music/";
    }
    void requestsAndLinksReachTheStoredBase()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, folder);
        ClientFixture fixture;
        fixture.fake.setDefaultHandler([](const RecordedRequest&) {
            return FakeReply::xml("<subsonic-response xmlns=\"http://subsonic.org/restapi\" status=\"ok\" version=\"1.15.0\"/>");
        });
        auto server = makeServer(MusicServerType::subsonic, {fixture.fake.baseUrl() + suffix});
        fixture.config->putServer(server);
        // The reference outlives the returned pointer because server->client keeps the client
        // alive.
        auto& client = static_cast<FakeMusicService&>(*createLoginService(*fixture.manager, *server));

        const HttpResponse response = runTask(client.fetch(QStringLiteral("rest/ping")));
        QCOMPARE(response.status, 200);
        QCOMPARE(fixture.fake.lastRequest().path, folder + "rest/ping");

        const QUrl stream(streamUrlFor(client, QStringLiteral("s1"), AudioFormat::origin, std::nullopt, AudioQuality::origin));
        QCOMPARE(stream.port(), int(fixture.fake.port()));
        QCOMPARE(stream.path(), folder + "rest/stream");
        // value(0) gives an empty string for an empty list, so a missing link fails the port
        // comparison instead of reading out of range.
        const QUrl cover(coverUrlFor(client, QStringLiteral("s1"), {}, {}, QStringLiteral("c1"), CoverType::song).value(0));
        QCOMPARE(cover.port(), int(fixture.fake.port()));
        QCOMPARE(cover.path(), folder + "rest/getCoverArt");
    }
};

QTEST_GUILESS_MAIN(TestBaseUrlJoin)
#include "tst_base_url_join.moc"
