// A Plex account and server on loopback, the real client, sign-in, a full synchronisation into a
// fresh database and one song played by libmpv (no sound device) through the caching proxy.
#include "audio_files.h"
#include "player_fixture.h"

#include "base/network_state.h"
#include "cache/audio_cache.h"
#include "cache/caching_proxy_control.h"
#include "database/schema.h"
#include "database/song_store.h"
#include "fakes/plex/plex_account_fake.h"
#include "fakes/plex/plex_media_server_fake.h"
#include "model/app_localizations.h"
#include "player/to_queue_item.h"
#include "server/config/music_service_config.h"
#include "server/music_service_manager.h"
#include "server/plex/plex_account_endpoint.h"
#include "server/plex/plex_service.h"
#include "server/signin/sign_in.h"
#include "server/sync/library_sync.h"
#include "settings/global_settings.h"
#include "settings/preference_store.h"
#include "settings/secret_box.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>

using namespace velorin;

// The stages share one test because they feed one another: sign-in fills the configuration and the
// token, the synchronisation stores rows under the signed-in server's id, and the player gets its
// queue item from one of those rows.
class TestPlexEndToEnd : public QObject {
    Q_OBJECT

    qint64 count(const QString& table)
    {
        // A table name cannot be bound as an SQL parameter, so it is appended to the text; callers
        // pass literals. count(*) without grouping yields one row even for an empty table, so
        // first() has a row to read.
        return test::runTask(appDatabase()->rawQuery(QStringLiteral("SELECT count(*) AS n FROM ") + table))
            .first()
            .value(QStringLiteral("n"))
            .toLongLong();
    }

private slots:
    // libmpv refuses to start unless LC_NUMERIC is C, and on Unix QCoreApplication takes over the
    // user's locale. The slot runs after the application object exists and before the test, so the
    // setting holds when the player is created.
    void initTestCase() { std::setlocale(LC_NUMERIC, "C"); }

    void signInSyncAndPlayASong()
    {
        test::TempAppFolder folder;
        PreferenceStore::instance().open(QDir(folder.support()).filePath(QStringLiteral("preferences.json")));
        SecretBox::instance().openWithKeyFile();
        GlobalSettings::instance().reset();
        setAppLocale(QLocale(QStringLiteral("en")));
        NetworkState::instance().setOfflineMode(false);
        NetworkState::instance().onConnectivityChanged({ConnectivityType::ethernet});
        setAppDatabase(test::runTask(openDatabase()));
        // Declared after the folder, the guard runs before the folder is removed and after the
        // later locals are gone. A failed check returns from the function, so this also covers an
        // early exit.
        const auto cleanUp = qScopeGuard([] {
            setAppDatabase(nullptr);
            SecretBox::instance().close();
            PreferenceStore::instance().close();
            setPlexAccountBaseUrl(QString());
        });

        QTemporaryDir audio;
        const QString tone = audio.filePath(QStringLiteral("tone.wav"));
        QVERIFY(test::makeTone(tone, 1.0));
        QFile toneFile(tone);
        QVERIFY(toneFile.open(QIODevice::ReadOnly));

        test::PlexAccountFake account;
        test::PlexMediaServerFake media;
        media.identity.device = account.identity.device = QStringLiteral("pc");
        media.identity.deviceName = account.identity.deviceName = QStringLiteral("pc");
        // Songs, albums, artists and song lists, in this order; the table counts after the
        // synchronisation are compared with the same four numbers.
        media.generateLibrary(1200, 100, 30, 3);
        media.partBody = toneFile.readAll();
        account.resources = {test::PlexAccountFake::playerResource("Phone"),
                             test::PlexAccountFake::serverResource("Home", media.port())};
        setPlexAccountBaseUrl(account.baseUrl());
        registerPlexService();
        MusicServiceConfig::Identity identity{QStringLiteral("dev123"), QStringLiteral("Velorin"), QStringLiteral("1.2.0"),
                                              QStringLiteral("pc"), QStringLiteral("Linux"), QStringLiteral("pc")};
        // Sign-in is expected to write the chosen server into this very object, which the manager
        // was given by reference; the check of currentServerId below depends on it.
        MusicServiceConfig config(identity, std::nullopt, {});
        musicServiceManager().loadConfig(config);

        // Sign-in: the account first, then the server the user confirms.
        SignInModel model;
        model.serverType = MusicServerType::plex;
        SignInArgs args;
        args.username = account.login;
        args.password = account.password;
        test::runTask(signIn(model, args));
        // Account sign-in alone ends at the server choice. The player entry listed first is passed
        // over: the preselected name is that of the server entry.
        QCOMPARE(model.loginState(), LoginState::selectPlexServer);
        QCOMPARE(model.server->selectedPlexResourceName, std::optional<QString>("Home"));
        PlexServerPicker picker(model);
        picker.selectResource(QStringLiteral("Home"));
        test::runTask(retryConnection(picker), 20000);
        QCOMPARE(model.loginState(), LoginState::success);
        QCOMPARE(config.currentServerId, std::optional<QString>(model.server->id()));

        // Capturing starts before the synchronisation so that the final search for the token
        // covers both the synchronisation and the playback.
        test::LogCapture logs;
        test::runTask(syncLibrary(librarySyncService(), nullptr, true), 60000);
        QCOMPARE(count(QStringLiteral("song")), qint64(1200));
        QCOMPARE(count(QStringLiteral("album")), qint64(100));
        QCOMPARE(count(QStringLiteral("artist")), qint64(30));
        QCOMPARE(count(QStringLiteral("song_list")), qint64(3));
        QVERIFY2(account.problems().isEmpty() && media.problems().isEmpty(),
                 qPrintable((account.problems() + media.problems()).join('\n')));

        // Song 10 from the mirror, played through the proxy.
        const std::optional<SongRow> row = test::runTask(songByServerItemId(model.server->id(), QStringLiteral("10")));
        QVERIFY(row);
        // The stored media source id is the part key, a comma and a further number; the same part
        // key later finds the playback's requests in the server's record.
        QCOMPARE(row->mediaSourceId, std::optional<QString>(test::PlexMediaServerFake::partKeyOf(10) + ",5000010"));
        const QueueItem item = toQueueItem(*row);
        test::FakeQueue queue;
        queue.setQueue(test::queueOf({item}));
        test::FixedSettings settings;
        CachingProxyControl proxy;
        test::runTask(proxy.restart());
        QVERIFY(proxy.isRunning());
        const MediaItem opened = proxy.mediaForItem(item);
        QVERIFY2(opened.url.startsWith(QStringLiteral("http://127.0.0.1:")), qPrintable(opened.url));
        {
            LocalPlayer player(queue, settings, proxy, test::silentPlayerOptions());
            test::runTask(player.play());
            QVERIFY(logs.waitFor(QStringLiteral("[player]播放完成，当前歌曲：Song 10"), 15000));
        }
        const QList<test::RecordedRequest> parts = media.http().requests(test::PlexMediaServerFake::partKeyOf(10));
        QVERIFY(!parts.isEmpty());
        QCOMPARE(parts.first().query(QStringLiteral("X-Plex-Token")), account.lastToken());
        // The cache file may appear after playback has ended, hence a wait of up to 5 s instead of
        // a single look.
        QVERIFY(test::waitUntil([] { return !QDir(audioCacheFolder()).entryList(QDir::Files).isEmpty(); }, 5000));
        QVERIFY(!logs.dump().contains(account.lastToken()));
        // The manager still refers to config, which dies when the function returns. Loading a
        // static configuration with no servers last leaves it an object that outlives the test.
        static const auto spare = std::make_unique<MusicServiceConfig>(identity, std::nullopt,
                                                                       std::vector<std::shared_ptr<ServerConfig>>{});
        musicServiceManager().loadConfig(*spare);
    }
};

QTEST_GUILESS_MAIN(TestPlexEndToEnd)
#include "tst_plex_end_to_end.moc"
