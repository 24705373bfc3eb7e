/*
 * Exercises the manager that owns the shared HTTP client, creates one service client per
 * configured server and pings them on a timer. Most tests follow the same path: build servers, put
 * them in a configuration, call loadConfig, then use the client stored in server->client. Clients
 * are fakes that count calls, while HTTP traffic goes to a local fake server. The network state is
 * a process-wide singleton, so the test that changes it sets its own starting point. Other tests
 * cover credentials, defaults and the re-login notice.
 */
#include "fake_music_service.h"

#include "base/network_state.h"
#include "server/auth/request_auth.h"
#include "server/music_service_manager.h"
#include "support/fake_http_server.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

class TestMusicServiceManager : public QObject {
    Q_OBJECT
private slots:
    // Has to come before any client is made, since fakeClient and its counters expect the fake
    // type.
    void initTestCase() { registerFakeServices(); }

    void loadConfigMakesClientsAndKeepAlivePingsConnectedNonSubsonic()
    {
        auto subsonic = makeServer(MusicServerType::subsonic, {"http://a/"}, "S1");
        auto plex = makeServer(MusicServerType::plex, {"http://b/"}, "S2");
        auto navidrome = makeServer(MusicServerType::navidrome, {"http://c/"}, "S3");
        auto config = makeConfiguration({subsonic, plex, navidrome});

        MusicServiceManagerOptions options;
        // Short enough for several ticks to pass within the three-second wait below.
        options.keepAliveIntervalMs = 30;
        MusicServiceManager manager(options);
        QCOMPARE(manager.currentMusicServer(), nullptr);
        manager.loadConfig(*config);

        for (const auto& server : config->servers()) {
            QVERIFY(server->client);
            QCOMPARE(server->client->kind(), server->serverType);
            QCOMPARE(server->client->httpClient(), manager.httpClient());
            QCOMPARE(server->client->hostIndex(), 0);
            QVERIFY(!server->client->isConnected());
        }
        // made once: a second serviceFor answers the same client
        QCOMPARE(serviceFor(*plex, manager.httpClient()), plex->client);
        // With several servers loaded, the current one here is the first in the configuration.
        QCOMPARE(manager.currentMusicServer(), subsonic->client);

        // navidrome stays disconnected on purpose. The two zero counts below thus have different
        // causes: subsonic is connected but skipped for its type, navidrome is skipped because it
        // isn't connected.
        subsonic->client->setConnected(true);
        plex->client->setConnected(true);
        // Two pings show that the timer repeats. They also mean that the other clients had at
        // least as many chances to be pinged wrongly.
        QVERIFY(waitUntil([&] { return fakeClient(*plex).pingCalls >= 2; }, 3000));
        QCOMPARE(fakeClient(*subsonic).pingCalls, 0);
        QCOMPARE(fakeClient(*navidrome).pingCalls, 0);

        // a second loadConfig replaces the timer: one tick per interval, not two
        manager.loadConfig(*config);
        QVERIFY(manager.keepAliveTimer());
        QCOMPARE(manager.keepAliveTimer()->interval(), 30);
        // Gives a replaced timer whose deletion is deferred to the event loop time to go before
        // the children are counted.
        processEvents(10);
        QCOMPARE(manager.findChildren<QTimer*>().size(), 1);
    }

    void defaultKeepAliveIsOneMinute()
    {
        auto config = makeConfiguration({makeServer(MusicServerType::emby, {"http://a/"})});
        MusicServiceManager manager;
        manager.loadConfig(*config);
        QCOMPARE(manager.keepAliveTimer()->interval(), 60000);
        QCOMPARE(manager.httpClient()->options().connectTimeoutMs, 5000);
        // API requests: an overall limit, an idle limit and a size limit by default
        QCOMPARE(manager.httpClient()->options().timeoutMs, 300000);
        QCOMPARE(manager.httpClient()->options().idleTimeoutMs, 30000);
        // 32 << 20 is 33,554,432 bytes, or 32 MiB.
        QCOMPARE(manager.httpClient()->options().maxBodyBytes, qint64(32) << 20);
        // Adding or removing an interceptor changes this count, so this number must be updated
        // with it.
        QCOMPARE(manager.httpClient()->interceptors().size(), std::size_t(7));
    }

    // Whatever a server answers, even an error status, shows it reachable without a default
    // route or network manager; a request that reaches nobody shows nothing.
    void anAnswerShowsTheServerReachable_data()
    {
        QTest::addColumn<int>("status");  // 0: nothing listens
        QTest::addColumn<bool>("usable");
        QTest::newRow("ok") << 200 << true;
        QTest::newRow("server error") << 500 << true;
        QTest::newRow("refused") << 0 << false;
    }
    void anAnswerShowsTheServerReachable()
    {
        QFETCH(int, status);
        QFETCH(bool, usable);
        // Shared by the whole process, so the rows bring it to a known state first: online mode,
        // then wifi, then an empty connection list. The check that follows confirms the network
        // counts as unusable before the request.
        NetworkState& network = NetworkState::instance();
        network.setOfflineMode(false);
        network.onConnectivityChanged({ConnectivityType::wifi});
        network.onConnectivityChanged({});
        QVERIFY(!network.isNetworkUsable());
        FakeHttpServer server;
        // For status 0 the 200 is just a filler, as that row's request goes to another port and
        // doesn't reach this route.
        server.route("GET", "/rest/ping.view", FakeReply::withStatus(status > 0 ? status : 200));
        MusicServiceManager manager;
        const QUrl url = status > 0 ? server.url(QStringLiteral("/rest/ping.view")) : QUrl(QStringLiteral("http://127.0.0.1:9/rest/ping.view"));
        // The outcome of the request doesn't matter here, only what it did to the network state,
        // so an exception from a refused connection or an error status is dropped.
        try {
            runTask(manager.httpClient()->get(url));
        } catch (...) {
        }
        QCOMPARE(network.isNetworkUsable(), usable);
        // Leaves the network connected for the tests that run afterwards.
        network.onConnectivityChanged({ConnectivityType::ethernet});
    }

    void currentBaseUrl()
    {
        auto server = makeServer(MusicServerType::jellyfin, {"http://a/", "http://b/"});
        auto config = makeConfiguration({server});
        MusicServiceManager manager;
        manager.loadConfig(*config);
        auto& client = *server->client;
        client.setHostIndex(1);
        QCOMPARE(client.currentBaseUrl(), QStringLiteral("http://b/"));
        // Only indexes 0 and 1 exist. An index past the end falls back to the first address, and
        // hostIndex() reads 0 afterwards, so the bad value doesn't linger.
        client.setHostIndex(5);
        QCOMPARE(client.currentBaseUrl(), QStringLiteral("http://a/"));
        QCOMPARE(client.hostIndex(), 0);

        // With no addresses there is nothing to fall back to, and the result is an empty string.
        auto bare = makeServer(MusicServerType::jellyfin, {}, "S2");
        auto bareClient = createLoginService(manager, *bare);
        QCOMPARE(bareClient->currentBaseUrl(), QString());
    }

    void createLoginServiceJoinsTheConfiguration()
    {
        auto config = makeConfiguration();
        MusicServiceManager manager;
        auto server = makeServer(MusicServerType::navidrome, {"http://a/"});
        // Works before loadConfig: the client already shares the manager's HTTP client, and just
        // the link to a configuration is missing.
        auto loose = createLoginService(manager, *server);
        QCOMPARE(server->configuration(), nullptr);  // the manager has no configuration yet
        QCOMPARE(loose->httpClient(), manager.httpClient());

        // From here on createLoginService attaches the new server to this configuration, though
        // the server wasn't in it when it was loaded.
        manager.loadConfig(*config);
        auto other = makeServer(MusicServerType::navidrome, {"http://a/"}, "S2");
        auto client = createLoginService(manager, *other);
        QCOMPARE(other->configuration(), config.get());
        QCOMPARE(other->client, client);
        QVERIFY(!client->isConnected());
    }

    void requestExtraCarriesOnlyTypeAndTokenRefresh()
    {
        auto server = makeServer(MusicServerType::audioStation, {"http://a/"});
        auto config = makeConfiguration({server});
        MusicServiceManager manager;
        manager.loadConfig(*config);
        const QVariantMap extras = server->client->requestExtra();
        // QVariantMap returns its keys sorted, so the expected order is alphabetical and not the
        // order of insertion.
        QCOMPARE(extras.keys(), (QStringList{"tokenRefresh", "type"}));
        QCOMPARE(extras.value("type").toString(), QStringLiteral("audioStation"));
        const auto refresh = tokenRefreshOf(extras);
        QVERIFY(refresh.refresh);
        // false alone could also mean that the client wasn't reached. The counter on the next line
        // shows that the call did arrive.
        QCOMPARE(runTask(refresh.refresh()), false);  // the default re-login
        QCOMPARE(fakeClient(*server).reloginCalls, 1);

        // a client that is gone answers false instead of touching freed memory
        auto loose = makeServer(MusicServerType::emby, {"http://a/"}, "S9");
        const auto orphan = tokenRefreshOf(createLoginService(manager, *loose)->requestExtra());
        // The pointer returned by createLoginService was a temporary, so releasing the server
        // releases its client too, while orphan still holds the callback.
        loose.reset();
        QCOMPARE(runTask(orphan.refresh()), false);
    }

    void missingCredentialsFailBeforeSending()
    {
        FakeHttpServer fake;
        fake.setDefaultHandler([](const RecordedRequest&) { return FakeReply::json("{}"); });
        // the server's user is "bob", but only "ann" has credentials
        auto server = makeServer(MusicServerType::subsonic, {fake.baseUrl() + "/"}, "S1", "bob");
        auto config = makeConfiguration({server});
        MusicServiceManager manager;
        manager.loadConfig(*config);
        auto& client = fakeClient(*server);
        QVERIFY_THROWS_EXCEPTION(MissingCredentialsError, runTask(client.fetch("rest/ping")));
        // The same call ends in NotImplementedError when credentials exist, as the next test
        // shows. The credentials are therefore checked before the operation itself.
        QVERIFY_THROWS_EXCEPTION(MissingCredentialsError, runTask(client.setRating(5, {})));
        QVERIFY_THROWS_EXCEPTION(MissingCredentialsError, runTask(client.deleteItems({"1"})));
        // Gives a request sent by mistake time to arrive, as the count could otherwise be zero
        // merely because it was read too early.
        processEvents(50);
        QCOMPARE(fake.requestCount(), 0);
        QVERIFY(!currentAuthHeaders(client));
    }

    void defaultsOfKindsWithoutAMember()
    {
        auto server = makeServer(MusicServerType::subsonic, {"http://a/"});
        auto config = makeConfiguration({server});
        MusicServiceManager manager;
        manager.loadConfig(*config);
        auto& client = *server->client;
        // Credentials are present this time, so the call gets as far as the default
        // implementation, which throws. The list getters below return empty results instead.
        QVERIFY_THROWS_EXCEPTION(NotImplementedError, runTask(client.setRating(5, {})));
        QVERIFY_THROWS_EXCEPTION(NotImplementedError, runTask(client.deleteItems({"1"})));
        QVERIFY(runTask(client.getAgents()).isEmpty());
        QVERIFY(runTask(client.getSections()).isEmpty());
        const auto folders = runTask(client.getFolderItems(2, std::nullopt, 50));
        QVERIFY(folders.items.isEmpty());
        // The requested page number is handed back even though the page is empty.
        QCOMPARE(folders.page, 2);
    }

    void tokenExpiredNoticeToastsAndLogs()
    {
        QStringList toasts;
        bool chinese = false;
        // Both lambdas capture by reference, and the language is asked for on each call. Switching
        // the flag between two calls of the same notice must therefore change the text.
        auto notice = tokenExpiredNotice([&](const QString& text) { toasts << text; }, [&] { return chinese; });
        notice();
        chinese = true;
        notice();
        QCOMPARE(toasts, (QStringList{"Re-logging in...", "重新登录中..."}));
    }
};

QTEST_GUILESS_MAIN(TestMusicServiceManager)
#include "tst_music_service_manager.moc"
