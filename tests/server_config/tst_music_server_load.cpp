/*
 * Runs the start-up load on a real preference file in a temporary folder and checks what ends up
 * in memory and on disk. Tests plant text under store keys such as "library_settings" or
 * "music_server", call load(), and then look at musicServerConfig(), GlobalSettings and the raw
 * bytes of the file. Store, secret box, settings and server configuration are process-wide, so
 * init() and cleanup() put them back around every test. A restart is played by closing and opening
 * the store, resetting GlobalSettings and loading again.
 */
#include "base/event_bus.h"
#include "server/config/music_server_saved_event.h"
#include "server/config/music_server_settings.h"
#include "server/config/server_config_list.h"
#include "settings/global_settings.h"
#include "settings/preference_store.h"
#include "settings/secret_box.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSysInfo>
#include <QtTest>

using namespace velorin;

// The whole start-up load with the server layer's steps, against a real store file.
class TestMusicServerLoad : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempAppFolder> m_folder;
    PreferenceStore& store() { return PreferenceStore::instance(); }
    GlobalSettings& g() { return GlobalSettings::instance(); }

    // Flushes first, since pending changes may not be in the file yet. A file that cannot be
    // opened gives an empty array, in which no secret would be found either; tests that look for
    // missing text therefore also check for a key that must be there.
    QByteArray storeFile()
    {
        store().flush();
        QFile f(store().filePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Returns when the load task has ended, so results can be checked right after it.
    void load() { test::runTask(loadSettings(musicServerLoadSteps())); }

private slots:
    void init()
    {
        // The folder has to be in place before the store and the secret box open their files.
        m_folder = std::make_unique<test::TempAppFolder>();
        store().open();
        SecretBox::instance().openWithKeyFile();
        g().reset();
        // The configuration is global; cleared here, whatever a test finds afterwards was put
        // there by its own load().
        setMusicServerConfig(nullptr);
    }
    void cleanup()
    {
        // Store and secret box are closed before the folder with their files is removed.
        store().close();
        SecretBox::instance().close();
        setMusicServerConfig(nullptr);
        m_folder.reset();
    }

    void aFirstStartGivesEveryDefaultAndWritesOnlyTheVersion()
    {
        // Has to exist before load(), or the upgrade message would be missed.
        test::LogCapture log;
        load();
        const auto config = musicServerConfig();
        QVERIFY(config);
        QVERIFY(config->servers().empty());
        QCOMPARE(config->currentServerId, std::nullopt);
        // The device id is generated, so only its form can be checked: 24 letters or digits.
        QVERIFY(QRegularExpression("^[A-Za-z0-9]{24}$").match(config->deviceId).hasMatch());
        QCOMPARE(config->clientName, QString("Velorin"));
        QCOMPARE(config->device, QSysInfo::machineHostName());
        QCOMPARE(config->osVersion, QSysInfo::prettyProductName());

        QCOMPARE(g().playMode.allSong, PlayMode::all);
        QCOMPARE(g().customApi.targetLanguage, TargetLanguage::enUs);
        // 4294967295 is 0xFFFFFFFF, too large for a 32-bit int, which is why the color is held in
        // a qint64.
        QCOMPARE(g().theme.playingLyricColor, std::optional<qint64>(4294967295));
        QCOMPARE(g().transform.autoDownloadSongTypes, std::nullopt);
        QCOMPARE(g().library.value().apiType, MusicServerType::subsonic);
        QCOMPARE(g().library.value().lastScanTime, std::nullopt);
        QCOMPARE(g().dataFetch.suggestionSize, 50);
        QCOMPARE(g().personalization.rewindSeconds, 15);
        QCOMPARE(g().lastPlaylist, std::nullopt);

        QCOMPARE(g().settingsVersion, 1);
        QVERIFY(log.contains("升级配置文件版本 0 -> 1"));
        const QJsonObject file = QJsonDocument::fromJson(storeFile()).object();
        QCOMPARE(file.value("version").toInt(), 1);
        // Defaults stay in memory: after a first start the version is the only key in the file.
        QCOMPARE(file.keys(), QStringList{"version"});
    }

    void aLegacyServerMovesIntoTheConfiguration_data()
    {
        QTest::addColumn<int>("apiType");
        QTest::addColumn<QString>("loginInfo");
        // Values that must not appear in the store file as plain text after the move.
        QTest::addColumn<QStringList>("secrets");
        QTest::newRow("jellyfin") << 2 << "{\"Token\":\"jf-token-9\",\"UserId\":\"user-7\"}"
                                  << QStringList{"jf-token-9", "legacy-pass"};
        QTest::newRow("navidrome") << 1 << "{\"s\":\"nd-salt-1\",\"t\":\"nd-tok-2\",\"u\":\"ann\"}"
                                   << QStringList{"nd-salt-1", "nd-tok-2", "legacy-pass"};
        // The listed secret is only the value part of the cookie, so it is also found if the
        // cookie were stored in another notation.
        QTest::newRow("audio station") << 4 << "{\"cookies\":\"id=as-cookie-3\",\"deviceId\":\"as-did-4\"}"
                                       << QStringList{"as-cookie-3", "as-did-4", "legacy-pass"};
    }
    void aLegacyServerMovesIntoTheConfiguration()
    {
        QFETCH(int, apiType);
        QFETCH(QString, loginInfo);
        QFETCH(QStringList, secrets);
        // loginInfo goes in without quotes and so becomes a nested object. It is filled in last,
        // so the earlier arg() call cannot touch its content.
        store().setText("library_settings",
                        QString("{\"apiType\":%1,\"mainHost\":\"http://127.0.0.1:8096\",\"bakHost\":\"http://localhost:8096\","
                                "\"synoConnectId\":\"qc\",\"username\":\"ann\",\"password\":\"legacy-pass\",\"loginInfo\":%2,"
                                "\"lastScanTime\":\"2024-01-02 03:04:05\"}")
                            .arg(apiType)
                            .arg(loginInfo));
        int saved = 0;
        QObject context;
        // Subscribed before the load, because the move itself does the saving that is counted.
        auto sub = appEventBus().on<MusicServerSavedEvent>(&context, [&](const MusicServerSavedEvent&) { ++saved; });
        load();

        const auto config = musicServerConfig();
        QCOMPARE(config->servers().size(), size_t(1));
        const auto server = config->servers().front();
        // No server was current before, so the moved one becomes it.
        QCOMPARE(config->currentServerId, std::optional<QString>(server->id()));
        // The old apiType number is carried over unchanged as the server type.
        QCOMPARE(int(server->serverType), apiType);
        // mainHost comes first, then bakHost, and both arrive with canModify false.
        QCOMPARE(server->hosts, (QList<HostInfo>{{"http://127.0.0.1:8096", false}, {"http://localhost:8096", false}}));
        QCOMPARE(server->hosts[1].canModify, false);
        const auto cred = currentCredentials(*server);
        QVERIFY(cred);
        QCOMPARE(cred->username, QString("ann"));
        QCOMPARE(cred->password, QString("legacy-pass"));
        // The old synoConnectId is kept as qcId for every server type, not just for Audio Station.
        QCOMPARE(cred->qcId, std::optional<QString>("qc"));
        if (apiType == 2) {
            QCOMPARE(cred->token, std::optional<QString>("jf-token-9"));
            QCOMPARE(cred->userId, std::optional<QString>("user-7"));
        } else if (apiType == 1) {
            // The short keys map as s to the salt, t to the token and u to the user name.
            QCOMPARE(cred->navidromeToken->subsonicSalt, QString("nd-salt-1"));
            QCOMPARE(cred->navidromeToken->subsonicToken, QString("nd-tok-2"));
            QCOMPARE(cred->navidromeToken->username, QString("ann"));
        } else {
            QCOMPARE(cred->cookies, std::optional<QString>("id=as-cookie-3"));
            // The old record has no session id, so sid stays empty while deviceId becomes did.
            QCOMPARE(cred->audioStationToken->sid, QString());
            QCOMPARE(cred->audioStationToken->did, std::optional<QString>("as-did-4"));
        }
        // The event may arrive after load() has returned, so it is waited for. The further 50 ms
        // give a second event the chance to show up and break the count of one.
        QVERIFY(QTest::qWaitFor([&] { return saved == 1; }, 2000));
        test::processEvents(50);
        QCOMPARE(saved, 1);

        const QByteArray file = storeFile();
        // Proves that the file was read and the server written, without which the search for
        // secrets below would mean nothing.
        QVERIFY(file.contains("music_server"));
        for (const QString& s : secrets)
            QVERIFY2(!file.contains(s.toUtf8()), qPrintable("found in the store file: " + s));

        // The next start reads the moved server back from the file.
        store().close();
        store().open();
        g().reset();
        load();
        // The password was not in the file as plain text, so getting it back shows that the stored
        // form can be read again.
        QCOMPARE(currentCredentials(*musicServerConfig()->servers().front())->password, QString("legacy-pass"));
    }

    void aLegacyServerDoesNotTakeOverTheCurrentServer()
    {
        // Builds a configuration with one Plex server that is already current, and stores it next
        // to a legacy record.
        auto config = newMusicServiceConfig(currentDeviceInfo());
        auto c = std::make_shared<ServerCredentials>();
        c->username = "x";
        ServerConfig::Options o;
        o.id = "existing";
        config->putServer(ServerConfig::create(MusicServerType::plex, {}, {c}, o));
        config->currentServerId = "existing";
        store().setText("music_server", QString::fromUtf8(QJsonDocument(config->toJson(JsonForm::stored)).toJson()));
        // The record has no loginInfo and a lastScanTime that is no date; neither keeps the server
        // from moving.
        store().setText("library_settings", "{\"apiType\":0,\"mainHost\":\"http://127.0.0.1:4040\",\"lastScanTime\":\"x\"}");
        load();
        QCOMPARE(musicServerConfig()->servers().size(), size_t(2));
        // The moved server is added, but an existing choice of current server wins.
        QCOMPARE(musicServerConfig()->currentServerId, std::optional<QString>("existing"));
    }

    void legacyLoginDataThatCannotMoveLeavesTheRecordAlone()
    {
        // A record of type 1 whose loginInfo has s and u but no t. The odd lastScanTime is not the
        // obstacle, as the test above moves a record with the same value.
        const QString legacy =
            "{\"apiType\":1,\"mainHost\":\"http://127.0.0.1:4533\",\"password\":\"p\",\"loginInfo\":{\"s\":\"a\",\"u\":\"b\"},\"lastScanTime\":\"x\"}";
        store().setText("library_settings", legacy);
        test::LogCapture log;
        load();
        QVERIFY(musicServerConfig()->servers().empty());
        // The version still goes up to 1 although nothing was moved.
        QCOMPARE(g().settingsVersion, 1);
        QVERIFY2(log.contains("\"t\"", true), qPrintable(log.dump()));
        // The text is compared as a whole: a record that could not be moved stays exactly as it
        // was, so no login data is lost.
        QCOMPARE(store().text("library_settings"), std::optional<QString>(legacy));
    }

    void anUnreadableServerConfigurationIsKeptAside()
    {
        // Valid JSON, but with only two of the keys a stored configuration has, so it fails when
        // it is read as one and not when it is parsed.
        const QString broken = "{\"deviceId\":\"d\",\"servers\":[]}";
        store().setText("music_server", broken);
        test::LogCapture log;
        load();
        QVERIFY(musicServerConfig());
        // The new configuration has a generated id of 24 characters, not the "d" of the broken
        // text.
        QCOMPARE(musicServerConfig()->deviceId.size(), 24);
        QCOMPARE(store().text("music_server_unreadable"), std::optional<QString>(broken));
        QVERIFY(log.contains("读取配置 music_server 失败", true));
    }

    void noSecretOfAFullConfigurationReachesTheStoreFile()
    {
        // init() leaves the configuration null, so a load is needed before addServer() has
        // something to add to.
        load();
        auto cred = std::make_shared<ServerCredentials>();
        cred->username = "ann";
        // Every secret in this test starts with "S3cret", so one search at the end can catch any
        // that is not listed by name.
        cred->password = "S3cret-password";
        cred->token = "S3cret-token";
        cred->cookies = "S3cret-cookie";
        cred->otpCode = "S3cret-otp";
        cred->navidromeToken = NavidromeToken{"id", false, "Ann", "S3cret-salt", "S3cret-subsonic", "S3cret-bearer", "ann"};
        cred->audioStationToken = AudioStationToken{"S3cret-sid", "S3cret-did"};
        PlexResource resource;
        resource.accessToken = "S3cret-plex-access";
        resource.name = "box";
        resource.createdAt = resource.lastSeenAt = QDateTime::currentDateTime();
        ServerConfig::Options o;
        // One server carries the token kinds of several server types, so a single save covers all
        // of these fields.
        o.plexResources = QList<PlexResource>{resource};
        addServer(*musicServerConfig(), ServerConfig::create(MusicServerType::plex, {{"http://127.0.0.1/", true}}, {cred}, o));
        saveServerConfigs();
        g().customApi.authentication = "S3cret-authorization";
        g().customApi.translationAppKey = "S3cret-translation";
        // The custom API settings are saved separately from the server configuration.
        g().saveCustomApi();

        const QByteArray file = storeFile();
        QVERIFY(file.contains("music_server") && file.contains("custom_api"));
        // Checked one by one so that a failure names the secret that was found.
        for (const char* s : {"S3cret-password", "S3cret-token", "S3cret-cookie", "S3cret-otp", "S3cret-salt",
                              "S3cret-subsonic", "S3cret-bearer", "S3cret-sid", "S3cret-did", "S3cret-plex-access",
                              "S3cret-authorization", "S3cret-translation"})
            QVERIFY2(!file.contains(s), s);
        QVERIFY(!file.contains("S3cret"));

        // The memory form, for a device transfer, keeps them plain.
        const QByteArray memory = QJsonDocument(musicServerConfig()->toJson(JsonForm::memory)).toJson();
        // Output of JsonForm::memory therefore holds readable secrets and must not be what goes
        // into the store.
        QVERIFY(memory.contains("S3cret-plex-access") && memory.contains("S3cret-sid"));

        // And they all come back on the next start.
        store().close();
        // Only the store is reopened and GlobalSettings reset; the secret box stays open
        // throughout.
        store().open();
        g().reset();
        load();
        const auto back = currentCredentials(*musicServerConfig()->servers().front());
        // Samples from each group: both token types, the plain credential fields, the Plex
        // resource and the custom API settings.
        QCOMPARE(back->navidromeToken->token, QString("S3cret-bearer"));
        QCOMPARE(back->audioStationToken->did, std::optional<QString>("S3cret-did"));
        QCOMPARE(back->otpCode, std::optional<QString>("S3cret-otp"));
        QCOMPARE(musicServerConfig()->servers().front()->plexResources->first().accessToken, QString("S3cret-plex-access"));
        QCOMPARE(g().customApi.translationAppKey, std::optional<QString>("S3cret-translation"));
    }
};

QTEST_GUILESS_MAIN(TestMusicServerLoad)
#include "tst_music_server_load.moc"
