/*
 * Checks how a music server configuration is read from JSON, written back, edited and saved. Tests
 * start from the shared two-server JSON or from objects built by hand, act on them through free
 * functions such as addServer, removeServerConfig and saveServerConfigs, and then compare ids, the
 * current id, back-pointers and change counts. The secret box, the preference store, the current
 * configuration and the certificate pins live outside the test object and outlast a single test.
 * For that reason cleanup resets the first three, while the certificate test clears the pins
 * itself.
 */
#include "base/event_bus.h"
#include "config_fixtures.h"
#include "server/config/music_server_saved_event.h"
#include "server/config/music_server_settings.h"
#include "server/config/server_config_list.h"
#include "settings/preference_store.h"
#include "settings/secret_box.h"
#include "server/http/certificate_trust.h"
#include "support/fake_http_server.h"
#include "support/log_capture.h"
#include "support/local_time.h"
#include "support/run_task.h"
#include "support/stub_music_service.h"
#include "support/temp_app_folder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QtTest>

using namespace velorin;

namespace {

// Text that does not parse, or whose root is not an object, comes out as an empty object with no
// failure, so a slip in a test's JSON shows up later as missing keys.
QJsonObject obj(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}


// The order of serverConfigList is kept, so comparing the result checks the order of the servers
// and not just which ones are there.
QStringList ids(const MusicServiceConfig& c)
{
    QStringList out;
    for (const auto& s : serverConfigList(c))
        out << s->id();
    return out;
}

} // namespace

// Qt Test runs init before and cleanup after each test function, and again for each row of its
// _data function, so a row starts with a new folder and a newly opened secret box.
class TestServerConfig : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempAppFolder> m_folder;

private slots:
    void init()
    {
        // The folder is made before the secret box opens and is released last in cleanup, so it
        // exists for as long as the box and the store are in use.
        m_folder = std::make_unique<test::TempAppFolder>();
        SecretBox::instance().openWithKeyFile();
    }
    void cleanup()
    {
        // Also reached after tests that did not open the store: in this class only
        // theSaveLogsPostsAndStores calls open.
        PreferenceStore::instance().close();
        SecretBox::instance().close();
        // Drops the configuration that the saving test makes current, which would otherwise
        // outlive that test.
        setMusicServerConfig(nullptr);
        m_folder.reset();
    }

    void twoServersRoundTripInBothForms_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("memory") << false;
        QTest::newRow("stored") << true;
    }
    void twoServersRoundTripInBothForms()
    {
        QFETCH(bool, stored);
        const JsonForm form = stored ? JsonForm::stored : JsonForm::memory;
        const auto config = MusicServiceConfig::fromJson(obj(twoServersJson()));
        const QJsonObject written = config->toJson(form);
        // From here on the checks look at what was read back, so a value lost in either direction,
        // writing or reading, is noticed.
        const auto back = MusicServiceConfig::fromJson(written);
        // Both sides are compared in the memory form, so the stored row checks the settings after
        // reading and not how their secrets were written.
        QCOMPARE(back->toJson(JsonForm::memory), config->toJson(JsonForm::memory));
        QCOMPARE(ids(*back), (QStringList{"s1", "s2"}));
        QCOMPARE(back->currentServerId, std::optional<QString>("s2"));

        const auto nd = back->server("s1");
        QCOMPARE(nd->serverType, MusicServerType::navidrome);
        QCOMPARE(nd->directMode, true);
        QCOMPARE(nd->credentials().size(), size_t(2));
        QCOMPARE(nd->credentials()[1]->username, QString("bob"));
        QCOMPARE(currentCredentials(*nd)->navidromeToken->subsonicToken, QString("stok1"));
        // These two compare addresses, not contents: reading has to link the credentials to this
        // very server object and the server to this very configuration.
        QCOMPARE(currentCredentials(*nd)->server, nd.get());
        QCOMPARE(nd->configuration(), back.get());
        QCOMPARE(nd->info->scanStatus->count, std::optional<qint64>(10));

        const auto plex = back->server("s2");
        QCOMPARE(plex->plexResources->first().accessToken, QString("res-token"));
        QCOMPARE(plex->plexResources->first().connections.first().url, QString("http://127.0.0.1:32400"));
        QCOMPARE(currentServerInConfig(*back), plex);

        const QByteArray text = QJsonDocument(written).toJson();
        // The memory form must show both secrets and the stored form neither, so the expected
        // value is !stored: true in the "memory" row, false in the "stored" row.
        QCOMPARE(text.contains("res-token"), !stored);
        QCOMPARE(text.contains("pw1"), !stored);
    }

    void olderKeysAndTextHostsAreReadAndWrittenTheNewWay()
    {
        const auto config = MusicServiceConfig::fromJson(obj(twoServersJson()));
        const auto plex = config->server("s2");
        QCOMPARE(plex->sections->size(), 1);
        QCOMPARE(plex->sections->first().title, QString("Music"));
        QCOMPARE(plex->selectedSectionKey, std::optional<QString>("3"));
        QCOMPARE(plex->hosts.size(), 1);
        QCOMPARE(plex->hosts.first().canModify, false);

        const QJsonObject written = plex->toJson();
        // Reading accepts the older names but writing must not bring them back; the same section
        // and key have to appear under "sections" and "selectedSectionKey" instead.
        QVERIFY(!written.contains("plexSections"));
        QVERIFY(!written.contains("selectedPlexSectionKey"));
        QCOMPARE(written.value("selectedSectionKey").toString(), QString("3"));
        QCOMPARE(written.value("sections").toArray().size(), 1);
        // Compares the whole object, so a further key in the written host would fail as well. A
        // host read without its own canModify counts as not modifiable.
        QCOMPARE(written.value("hosts").toArray().first().toObject(),
                 (QJsonObject{{"url", "http://127.0.0.1:32400/"}, {"canModify", false}}));
    }

    void serverObjectsFillTheirGaps_data()
    {
        // Rows with readable set to false still fill the type and hosts columns, but the test
        // returns before it looks at them.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("hosts");
        QTest::newRow("no serverType") << QByteArray("{\"id\":\"a\",\"username\":\"u\"}") << true << 0 << 0;
        QTest::newRow("audio station") << QByteArray("{\"id\":\"a\",\"serverType\":4,\"username\":\"u\"}") << true << 4 << 0;
        // Of three entries the first has no url and is dropped, while the plain text and the
        // object with a url stay, which makes 2 hosts. One bad host does not cost the whole
        // server.
        QTest::newRow("bad host object dropped")
            << QByteArray("{\"id\":\"a\",\"username\":\"u\",\"hosts\":[{\"canModify\":true},\"http://127.0.0.1/\",{\"url\":\"http://localhost/\"}]}")
            << true << 0 << 2;
        QTest::newRow("user from credentials") << QByteArray("{\"id\":\"a\",\"credentials\":[{\"username\":\"x\"}]}")
                                               << true << 0 << 0;
        QTest::newRow("no user at all") << QByteArray("{\"id\":\"a\"}") << false << 0 << 0;
        // A missing serverType falls back to 0, as in the first row, but a number outside the
        // known kinds is refused.
        QTest::newRow("serverType 6") << QByteArray("{\"id\":\"a\",\"serverType\":6,\"username\":\"u\"}") << false << 0 << 0;
        // Sections are stricter than hosts: one section without its title makes the whole server
        // unreadable.
        QTest::newRow("section missing title")
            << QByteArray("{\"id\":\"a\",\"username\":\"u\",\"sections\":[{\"key\":\"1\",\"type\":\"t\",\"refreshing\":false,\"scannedAt\":0}]}")
            << false << 0 << 0;
    }
    void serverObjectsFillTheirGaps()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QFETCH(int, type);
        QFETCH(int, hosts);
        std::shared_ptr<ServerConfig> server;
        // Only ReadError counts as a refusal and leaves the pointer null; an exception of another
        // type is not caught here, so it cannot pass for an expected refusal.
        try {
            server = serverConfigFromJson(obj(json));
        } catch (const ReadError&) {
        }
        QCOMPARE(bool(server), readable);
        if (!server)
            return;
        QCOMPARE(int(server->serverType), type);
        QCOMPARE(server->hosts.size(), hosts);
        QVERIFY(!server->username().isEmpty());
    }

    void serversWithoutIdsGetDistinctIdsFromTheClock()
    {
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const auto a = serverConfigFromJson(obj("{\"username\":\"u\"}"));
        const auto b = serverConfigFromJson(obj("{\"username\":\"u\"}"));
        // Both reads may fall into the same millisecond, so the bare clock value is not enough to
        // keep the ids apart.
        QVERIFY(a->id() != b->id());
        QVERIFY(a->id().toLongLong() >= before);
        // The 5 ms of slack leave room for an id that was moved ahead of the clock to stay
        // distinct.
        QVERIFY(a->id().toLongLong() <= QDateTime::currentMSecsSinceEpoch() + 5);
    }

    void theCurrentServerIsSettledByTheConfiguration()
    {
        QJsonObject o = obj(twoServersJson());
        o.remove("currentServerId");
        // The JSON names "s2" as current; with that key gone the choice falls to the first server,
        // "s1".
        QCOMPARE(MusicServiceConfig::fromJson(o)->currentServerId, std::optional<QString>("s1"));
        o["servers"] = QJsonArray();
        o["currentServerId"] = "s1";
        // The changes to o add up: now "s1" is named but the server list is empty, and an id that
        // matches no server is dropped rather than kept.
        QCOMPARE(MusicServiceConfig::fromJson(o)->currentServerId, std::nullopt);
        o.remove("deviceName");
        // The gaps above are repaired, but a configuration without its deviceName is refused as a
        // whole.
        QVERIFY_THROWS_EXCEPTION(ReadError, MusicServiceConfig::fromJson(o));
    }

    void scanTimesReadAsTextOrMilliseconds()
    {
        const ScanStatus fromText =
            ScanStatus::fromJson(obj("{\"scanning\":true,\"folderCount\":1,\"lastScan\":\"2024-01-02T03:04:05Z\"}"));
        QCOMPARE(fromText.lastScan->toMSecsSinceEpoch(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC).toMSecsSinceEpoch());
        // The text is in UTC, yet the value is held in local time; the moment stays the same, only
        // its representation changes.
        QVERIFY(test::isLocalTime(*fromText.lastScan));
        // Written as milliseconds since 1970, whatever form was read: 2024-01-02 begins at second
        // 1704153600, and 3 h 4 min 5 s add 11045, giving 1704164645 seconds.
        QCOMPARE(fromText.toJson().value("lastScan").toDouble(), 1704164645000.0);
        QCOMPARE(ScanStatus::fromJson(obj("{\"scanning\":true,\"folderCount\":1,\"lastScan\":5}")).lastScan->toMSecsSinceEpoch(),
                 qint64(5));
        // A lastScan of the wrong type just means no known time, whereas the next line shows that
        // a status holding nothing but "scanning" is refused.
        QCOMPARE(ScanStatus::fromJson(obj("{\"scanning\":true,\"folderCount\":1,\"lastScan\":true}")).lastScan, std::nullopt);
        QVERIFY_THROWS_EXCEPTION(ReadError, ScanStatus::fromJson(obj("{\"scanning\":true}")));
    }

    void addingRemovingAndChoosingServers()
    {
        MusicServiceConfig config({"d", "Velorin", "1", "pc", "", "pc"}, std::nullopt, {});
        int changes = 0;
        // Counts the change notices. Four adds, one choice and three removals that take effect
        // must give 8 in the end; calls that change nothing must not add to it.
        config.onChanged = [&] { ++changes; };
        // Makes a separate server with its own credentials on each call, so two servers with the
        // same id are still different objects.
        const auto make = [](const QString& id) {
            auto c = std::make_shared<ServerCredentials>();
            c->username = "u";
            ServerConfig::Options o;
            o.id = id;
            return ServerConfig::create(MusicServerType::jellyfin, {}, {c}, o);
        };
        addServer(config, make("a"));
        // The first server added becomes current by itself; later ones do so only when asked, as
        // "c" is below.
        QCOMPARE(config.currentServerId, std::optional<QString>("a"));
        addServer(config, make("b"));
        QCOMPARE(config.currentServerId, std::optional<QString>("a"));
        addServer(config, make("c"), true);
        QCOMPARE(config.currentServerId, std::optional<QString>("c"));
        // Holds on to the old "a" so that it survives its replacement and its link to the
        // configuration can still be examined.
        const auto first = config.server("a");
        const auto replacement = make("a");
        addServer(config, replacement);
        // Replacing by id keeps the place in the list: the new "a" stays in front instead of
        // moving behind "c".
        QCOMPARE(ids(config), (QStringList{"a", "b", "c"}));
        QCOMPARE(config.server("a"), replacement);
        QCOMPARE(changes, 4);
        // The replaced server has left; a server belongs to one configuration only.
        QVERIFY(!first->configuration());
        MusicServiceConfig other({"d", "Velorin", "1", "pc", "", "pc"}, std::nullopt, {});
        // The replacement already belongs to config, so a second configuration must refuse it.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, addServer(other, replacement));

        // Unknown ids are ignored without an error and without a change notice, so the count stays
        // at 4.
        selectCurrentServer(config, "nope");
        removeServerConfig(config, "nope");
        QCOMPARE(changes, 4);
        selectCurrentServer(config, "b");
        QCOMPARE(config.currentServerId, std::optional<QString>("b"));
        removeServerConfig(config, "b");
        // Removing the current server moves the choice to the first one left, here "a". Removing
        // "c", which is not current, leaves the choice alone, and removing the last server leaves
        // none.
        QCOMPARE(config.currentServerId, std::optional<QString>("a"));
        removeServerConfig(config, "c");
        QCOMPARE(config.currentServerId, std::optional<QString>("a"));
        removeServerConfig(config, "a");
        QCOMPARE(config.currentServerId, std::nullopt);
        QVERIFY(serverConfigList(config).isEmpty());
        QCOMPARE(changes, 8);
        QVERIFY(!replacement->configuration());
    }

    // A server and its client hold each other only while the server has a holder of its own: a
    // request still out keeps the server's settings alive after the server was removed, and
    // both go once nothing holds either (no pair kept alive by each other alone).
    void aServerAndItsClientGoWhenTheirLastHolderDoes_data()
    {
        QTest::addColumn<bool>("requestOut");
        QTest::newRow("no request out") << false;
        QTest::newRow("a request out") << true;
    }
    void aServerAndItsClientGoWhenTheirLastHolderDoes()
    {
        QFETCH(bool, requestOut);
        MusicServiceConfig config({"d", "Velorin", "1", "pc", "", "pc"}, std::nullopt, {});
        auto credentials = std::make_shared<ServerCredentials>();
        credentials->username = QStringLiteral("u");
        ServerConfig::Options options;
        options.id = QStringLiteral("a");
        std::shared_ptr<ServerConfig> server = ServerConfig::create(MusicServerType::subsonic, {}, {credentials}, options);
        server->client = std::make_shared<test::StubMusicService>(MusicServerType::subsonic, *server, nullptr);
        addServer(config, server);
        // Stands for a request still under way: it holds the client, and through it the server's
        // settings, after everything else has let go.
        std::shared_ptr<MusicService> request = requestOut ? server->client : nullptr;
        // Weak pointers watch without holding, so expired() tells whether the last real holder is
        // gone. A shared pointer here would keep the pair alive and spoil the check.
        const std::weak_ptr<MusicService> client = server->client;
        const std::weak_ptr<ServerConfig> settings = server->clientHold();
        // Leaves the configuration as the outside holder of the server; otherwise this local
        // pointer would keep it alive past the removal.
        server.reset();

        removeServerConfig(config, QStringLiteral("a"));
        QCOMPARE(client.expired(), !requestOut);
        QCOMPARE(settings.expired(), !requestOut);
        if (requestOut) {
            // The settings stay readable through the client, but the link to the configuration
            // must be gone, since that server is no longer part of it.
            QCOMPARE(request->server().id(), QStringLiteral("a"));
            QCOMPARE(request->server().username(), QStringLiteral("u"));
            QVERIFY(!request->server().configuration());
            request.reset();
        }
        QVERIFY(client.expired());
        QVERIFY(settings.expired());
    }

    // A certificate trusted at sign-in is kept with its server, in both forms, and is trusted
    // for as long as that server is configured.
    void trustedCertificatesStayWithTheirServer()
    {
        const QSslCertificate certificate = test::FakeHttpServer::testCertificate();
        const QUrl address(QStringLiteral("https://Music.Example:8443/rest/ping"));
        const CertificatePin pin{certificateOrigin(address), certificateSha256(certificate)};
        // An origin is scheme, host in lower case and port; the path "/rest/ping" is left out, so
        // a pin covers the other paths of that address too.
        QCOMPARE(pin.origin, QStringLiteral("https://music.example:8443"));
        auto credentials = std::make_shared<ServerCredentials>();
        credentials->username = "u";
        ServerConfig::Options options;
        options.id = "pinned";
        const auto server = ServerConfig::create(MusicServerType::subsonic, {HostInfo{address.toString(), true}},
                                                 {credentials}, options);
        QVERIFY(!server->toJson().contains("trustedCertificates"));
        // The pin is filed under the server's id, which is how toJson finds it although the server
        // object itself is not touched.
        certificateTrust().addPin("pinned", pin);
        // A failed check returns from the test early; the guard still clears the pins then, which
        // cleanup does not do.
        const auto unpin = qScopeGuard([] { certificateTrust().clear(); });
        for (const JsonForm form : {JsonForm::memory, JsonForm::stored}) {
            const QJsonObject written = server->toJson(form);
            // Cleared after writing and before reading, so the trust found below can only come
            // from the JSON.
            certificateTrust().clear();
            QVERIFY(!certificateTrust().trusts(address, certificate));
            const auto back = ServerConfig::fromJson(written);
            QCOMPARE(certificateTrust().pinsOf(back->id()), QList<CertificatePin>{pin});
            QVERIFY(certificateTrust().trusts(address, certificate));
        }

        MusicServiceConfig config({"d", "Velorin", "1", "pc", "", "pc"}, std::nullopt, {});
        addServer(config, server);
        // Trust is bound to the exact origin: the same host on the default port and another host
        // on 8443 are both refused, even with the same certificate.
        QVERIFY(!certificateTrust().trusts(QUrl(QStringLiteral("https://music.example/")), certificate));
        QVERIFY(!certificateTrust().trusts(QUrl(QStringLiteral("https://other.example:8443/")), certificate));
        removeServerConfig(config, "pinned");
        QVERIFY(!certificateTrust().trusts(address, certificate));
    }

    void theSaveLogsPostsAndStores()
    {
        PreferenceStore::instance().open();
        setMusicServerConfig(MusicServiceConfig::fromJson(obj(twoServersJson())));
        int events = 0;
        QObject context;
        auto sub = appEventBus().on<MusicServerSavedEvent>(&context, [&](const MusicServerSavedEvent&) { ++events; });
        // Has to exist before the save, as the line it looks for is logged during it.
        test::LogCapture log;
        saveServerConfigs();
        QVERIFY(log.contains("保存音乐服务器配置"));
        // Runs the event loop for up to two seconds, so the event may also arrive after
        // saveServerConfigs has returned.
        QVERIFY(QTest::qWaitFor([&] { return events == 1; }, 2000));
        const auto stored = PreferenceStore::instance().text("music_server");
        QVERIFY(stored);
        QVERIFY(!stored->contains("plex-token"));
        // The token must be missing from the stored text, yet reading that text has to restore the
        // same settings, secrets included.
        QCOMPARE(MusicServiceConfig::fromJson(obj(stored->toUtf8()))->toJson(), musicServerConfig()->toJson());
    }
};

// Supplies main with a QCoreApplication and no GUI. The .moc include below it is needed because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestServerConfig)
#include "tst_server_config.moc"
