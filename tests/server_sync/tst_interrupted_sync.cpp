#include "generated_library.h"
#include "sync_fixture.h"

#include "fakes/hostile/hostile_server.h"

#include "base/app_paths.h"
#include "base/network_state.h"
#include "database/schema.h"
#include "server/config/server_config_list.h"
#include "server/music_service.h"
#include "server/music_service_manager.h"
#include "server/subsonic/subsonic_factories.h"
#include "server/sync/library_sync.h"
#include "settings/global_settings.h"
#include "settings/preference_store.h"
#include "support/run_task.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

#include <csignal>

using namespace velorin;
using namespace velorin::test;

namespace {

const QString kUser = QStringLiteral("ann");
const QString kPassword = QStringLiteral("pw");

// The library of these tests: small pages, so every phase spans more than one request.
std::shared_ptr<GeneratedLibrary> library()
{
    auto generated = std::make_shared<GeneratedLibrary>();
    generated->songs = 600;
    generated->songsPerAlbum = 4;
    generated->artists = 30;
    generated->playlists = 3;
    return generated;
}

QString settingsFile(const QString& root)
{
    return QFileInfo(QDir(root).filePath(QStringLiteral("support/preferences.json"))).absoluteFilePath();
}

// One start of the program as far as the library goes: the stored profile under `root`, the
// one Subsonic server at `baseUrl`, and the synchronisation a start runs.
int runOneStart(const QString& root, const QString& baseUrl)
{
    AppPaths::setRootOverride(root);
    PreferenceStore::instance().open(settingsFile(root));
    GlobalSettings::instance().reset();
    GlobalSettings::instance().dataFetch.incrementalSync = false;  // as a Subsonic sign-in leaves it
    NetworkState::instance().setOfflineMode(false);
    NetworkState::instance().onConnectivityChanged({ConnectivityType::ethernet});
    auto db = runTask(openDatabase());
    setAppDatabase(db);
    registerSubsonicFamilyFactories();
    auto config = emptyTestConfiguration();
    auto credentials = std::make_shared<ServerCredentials>();
    credentials->username = kUser;
    credentials->password = kPassword;
    ServerConfig::Options options;
    options.id = QStringLiteral("S1");
    addServer(*config, ServerConfig::create(MusicServerType::subsonic, {HostInfo{baseUrl, true}}, {credentials}, options),
              true);
    musicServiceManager().loadConfig(*config);
    librarySyncService().pageSize = 50;
    int code = 0;
    try {
        runTask(syncLibrary(librarySyncService()), 120000);
        // "<playlist id> <song id>": then the edit a user makes, whose request the test cuts off.
        const QStringList edit = qEnvironmentVariable("VELORIN_SYNC_START_EDIT").split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (edit.size() == 2)
            runTask(musicServiceManager().currentMusicServer()->updatePlaylist(edit[0], PlaylistUpdate{std::nullopt, {edit[1]}, {}}));
    } catch (const std::exception& e) {
        qWarning("sync failed: %s", e.what());
        code = 1;
    }
    PreferenceStore::instance().flush();
    setAppDatabase(nullptr);
    db.reset();
    return code;
}

bool isChild() { return qEnvironmentVariableIsSet("VELORIN_SYNC_START_ROOT"); }


// What the song page at offset kBadOffset holds while it is bad.
enum class BadPage { none, unreadableSong, malformed };
constexpr int kBadOffset = 250;
constexpr int kBadSong = 260;  // in no playlist, so only the song pages bring it

// Answers the song pages of `generated`, with the page at kBadOffset spoilt as `bad` says.
void serveSongPages(FakeSubsonicServer& server, std::shared_ptr<GeneratedLibrary> generated, BadPage bad)
{
    server.allowOffSchema(bad == BadPage::none ? QString() : QStringLiteral("one song page is spoilt on purpose"));
    server.answer(QStringLiteral("search3"), [generated, bad](const RecordedRequest& request) {
        const int count = generated::intQuery(request, QStringLiteral("songCount"), 20);
        const int offset = generated::intQuery(request, QStringLiteral("songOffset"), 0);
        if (offset == kBadOffset && bad == BadPage::malformed)
            return QByteArray("<searchResult3><song id=\"s250\" title=\"cut off");
        QByteArray xml = "<searchResult3>";
        for (int n = offset; n < qMin(generated->songs, offset + count); ++n) {
            QByteArray song = generated::songElement(*generated, n);
            if (n == kBadSong && bad == BadPage::unreadableSong)
                song.replace("track=\"", "discNumber=\"NaN\" track=\"");
            xml += song;
        }
        return xml + "</searchResult3>";
    });
}

} // namespace

Q_DECLARE_METATYPE(BadPage)

// A synchronisation killed in any of its phases is finished at the next start, to exactly the
// server's rows, and only a run whose phases all finished counts as done.
class TestInterruptedSync : public QObject {
    Q_OBJECT

    // Starts the program's stand-in on `root`; answers its process, running. With `settingsGate`,
    // on a disk that holds its settings file back while that gate file exists.
    // With `edit` ("<playlist id> <song id>"), the start then adds that song to that playlist.
    std::unique_ptr<QProcess> start(const QString& root, const QString& baseUrl, const QString& settingsGate = {},
                                    const QString& edit = {})
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELORIN_SYNC_START_ROOT"), root);
        env.insert(QStringLiteral("VELORIN_SYNC_START_URL"), baseUrl);
        if (!edit.isEmpty())
            env.insert(QStringLiteral("VELORIN_SYNC_START_EDIT"), edit);
        if (!settingsGate.isEmpty()) {
            env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VELORIN_HELD_SETTINGS_PRELOAD));
            env.insert(QStringLiteral("VELORIN_HELD_SETTINGS_FILE"), settingsFile(root));
            env.insert(QStringLiteral("VELORIN_HELD_SETTINGS_GATE"), settingsGate);
        }
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QCoreApplication::applicationFilePath(), {});
        if (!process->waitForStarted(10000))
            qFatal("the child did not start");
        return process;
    }

private slots:
    // A kill in any phase, or a song page that fails, while one song page is bad for the first
    // two starts: the third start still ends with exactly the server's rows.
    void killedInEachPhaseFinishesAtTheNextStart_data()
    {
        QTest::addColumn<QString>("endpoint"); // where the first start is killed (empty: not killed)
        QTest::addColumn<QString>("key");    // the query key that says how far the phase is ...
        QTest::addColumn<QString>("value");  // ... and its value when the kill comes (empty: any)
        QTest::addColumn<BadPage>("bad");
        QTest::addColumn<bool>("hostile");  // the first start's song pages come from the hostile server
        // The first start's settings never reach its disk before the kill, as on a disk busy with
        // other writes, while the database's commits do.
        QTest::addColumn<bool>("settingsHeld");
        // The server tells no song count (as supysonic does), so the counts cannot tell the next
        // start that songs are missing.
        QTest::addColumn<bool>("uncounted");
        QTest::newRow("songs") << "search3" << "songOffset" << "200" << BadPage::unreadableSong << false << false << false;
        QTest::newRow("albums") << "getAlbumList2" << "offset" << "100" << BadPage::unreadableSong << false << false << false;
        QTest::newRow("artists") << "getArtists" << "" << "" << BadPage::unreadableSong << false << false << false;
        QTest::newRow("playlists") << "getPlaylist" << "id" << "pl1" << BadPage::unreadableSong << false << false << false;
        QTest::newRow("songs, settings held, no count") << "search3" << "songOffset" << "200" << BadPage::unreadableSong
                                                        << false << true << true;
        QTest::newRow("playlists, settings held, no count") << "getPlaylist" << "id" << "pl1" << BadPage::unreadableSong
                                                            << false << true << true;
        QTest::newRow("playlists, settings held") << "getPlaylist" << "id" << "pl1" << BadPage::unreadableSong << false
                                                  << true << false;
        QTest::newRow("malformed page") << "" << "" << "" << BadPage::malformed << false << false << false;
        QTest::newRow("error as audio") << "" << "" << "" << BadPage::none << true << false << false;
    }
    void killedInEachPhaseFinishesAtTheNextStart()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(BadPage, bad);
        QFETCH(bool, hostile);
        QFETCH(bool, settingsHeld);
        QFETCH(bool, uncounted);
        TempAppFolder folder;
        const QString gate = QDir(folder.root()).filePath(QStringLiteral("settings-held"));
        if (settingsHeld) {
            QFile gateFile(gate);
            QVERIFY(gateFile.open(QIODevice::WriteOnly));
        }
        FakeSubsonicServer server(kUser, kPassword, QStringLiteral("Velorin"));
        const auto generated = library();
        serveGeneratedLibrary(server, generated);
        serveSongPages(server, generated, bad);
        if (uncounted)
            server.fail(QStringLiteral("getScanStatus"), 0, QStringLiteral("Couldn't connect to daemon"));
        HostileServer relay{QUrl(server.baseUrl())};
        relay.misbehave("/rest/search3", Hostility::errorAs200);

        std::unique_ptr<QProcess> first
            = start(folder.root(), hostile ? relay.baseUrl() : server.baseUrl(), settingsHeld ? gate : QString());
        bool killed = false;
        const QString path = QStringLiteral("/rest/") + endpoint;
        const auto watch = QObject::connect(&server.http(), &FakeHttpServer::requestReceived, &server.http(),
                                            [&](const RecordedRequest& request) {
                                                if (endpoint.isEmpty() || killed || !request.path.startsWith(path))
                                                    return;
                                                if (!key.isEmpty() && request.query(key) != value)
                                                    return;
                                                killed = true;
                                                ::kill(pid_t(first->processId()), SIGKILL);
                                            });
        QVERIFY2(waitUntil([&] { return first->state() == QProcess::NotRunning; }, 60000), "the first start never ended");
        QObject::disconnect(watch);
        if (endpoint.isEmpty()) {
            QCOMPARE(first->exitStatus(), QProcess::NormalExit);
            QCOMPARE(first->exitCode(), 1);  // the bad page failed it
            QCOMPARE(relay.hostileRequests() > 0, hostile);
        } else {
            QVERIFY2(killed, "the kill point was never reached");
            QCOMPARE(first->exitStatus(), QProcess::CrashExit);
        }
        if (settingsHeld) {
            QVERIFY2(!QFile::exists(settingsFile(folder.root())), "the held settings reached the disk");
            QVERIFY(QFile::remove(gate));
        }

        // The second start meets the bad page again; the third finds it mended.
        std::unique_ptr<QProcess> second = start(folder.root(), server.baseUrl());
        QVERIFY(waitUntil([&] { return second->state() == QProcess::NotRunning; }, 60000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), bad == BadPage::malformed ? 1 : 0);
        serveSongPages(server, generated, BadPage::none);
        std::unique_ptr<QProcess> third = start(folder.root(), server.baseUrl());
        QVERIFY(waitUntil([&] { return third->state() == QProcess::NotRunning; }, 60000));
        QCOMPARE(third->exitStatus(), QProcess::NormalExit);
        QCOMPARE(third->exitCode(), 0);
        QVERIFY2(server.problems().isEmpty(), qPrintable(server.problems().join("\n")));

        // Exactly the server's rows.
        PreferenceStore::instance().open(QDir(folder.support()).filePath(QStringLiteral("preferences.json")));
        auto db = runTask(openDatabase());
        const auto ids = [&](const QString& table) {
            QStringList out;
            for (const auto& row : runTask(db->rawQuery(QStringLiteral("SELECT item_id FROM ") + table)))
                out << row.value(QStringLiteral("item_id")).toString();
            out.sort();
            return out;
        };
        const auto expected = [](const QString& prefix, int count) {
            QStringList out;
            for (int i = 0; i < count; ++i)
                out << prefix + QString::number(i);
            out.sort();
            return out;
        };
        QCOMPARE(ids(QStringLiteral("song")), expected(QStringLiteral("s"), generated->songs));
        QCOMPARE(ids(QStringLiteral("album")), expected(QStringLiteral("al"), generated->albums()));
        QCOMPARE(ids(QStringLiteral("artist")), expected(QStringLiteral("ar"), generated->artistCount()));
        QCOMPARE(ids(QStringLiteral("song_list")), expected(QStringLiteral("pl"), generated->playlists));
        const qint64 relations = runTask(db->rawQuery(QStringLiteral("SELECT count(*) AS n FROM song_list_relation")))
                                     .first()
                                     .value(QStringLiteral("n"))
                                     .toLongLong();
        QCOMPARE(relations, qint64(generated->playlists * generated->songsPerPlaylist));
        db.reset();
        PreferenceStore::instance().close();

        // Now done: a fourth start has nothing left to fetch (it reads the one-album change mark).
        const auto albumPagesAsked = [&] {
            int pages = 0;
            for (const RecordedRequest& request : server.requests(QStringLiteral("getAlbumList2")))
                pages += request.query(QStringLiteral("size")) != QLatin1String("1");
            return pages;
        };
        const int searches = server.requests(QStringLiteral("search3")).size();
        const int albumPages = albumPagesAsked();
        std::unique_ptr<QProcess> fourth = start(folder.root(), server.baseUrl());
        QVERIFY(waitUntil([&] { return fourth->state() == QProcess::NotRunning; }, 60000));
        QCOMPARE(fourth->exitCode(), 0);
        QCOMPARE(server.requests(QStringLiteral("search3")).size(), searches);
        QCOMPARE(albumPagesAsked(), albumPages);
    }

    // A kill while a playlist edit's request is in flight: the server made the edit, the mirror
    // never heard. The next start's sync agrees with the server.
    void killedDuringAPlaylistEditAgreesAtTheNextStart()
    {
        TempAppFolder folder;
        FakeSubsonicServer server(kUser, kPassword, QStringLiteral("Velorin"));
        auto generated = library();
        generated->songsPerPlaylist = 200;
        serveGeneratedLibrary(server, generated);
        std::unique_ptr<QProcess> first = start(folder.root(), server.baseUrl());
        QVERIFY(waitUntil([&] { return first->state() == QProcess::NotRunning; }, 60000));
        QCOMPARE(first->exitCode(), 0);

        bool killed = false;
        std::unique_ptr<QProcess> editing = start(folder.root(), server.baseUrl(), {}, QStringLiteral("pl1 s599"));
        const auto watch = QObject::connect(&server.http(), &FakeHttpServer::requestReceived, &server.http(),
                                            [&](const RecordedRequest& request) {
                                                if (killed || !request.path.startsWith(QLatin1String("/rest/updatePlaylist")))
                                                    return;
                                                killed = true;
                                                ::kill(pid_t(editing->processId()), SIGKILL);
                                            });
        QVERIFY(waitUntil([&] { return editing->state() == QProcess::NotRunning; }, 60000));
        QObject::disconnect(watch);
        QVERIFY2(killed, "the edit was never sent");
        QCOMPARE(generated->playlistAdditions.value(1), QList<int>{599});

        const auto entries = [&] {
            PreferenceStore::instance().open(settingsFile(folder.root()));
            auto db = runTask(openDatabase());
            QStringList out;
            for (const auto& row : runTask(db->rawQuery(QStringLiteral(
                     "SELECT s.item_id FROM song_list_relation r JOIN song_list l ON l._id = r.song_list_id"
                     " JOIN song s ON s._id = r.song_id WHERE l.item_id = 'pl1' ORDER BY r.list_index"))))
                out << row.value(QStringLiteral("item_id")).toString();
            db.reset();
            PreferenceStore::instance().close();
            return out;
        };
        QCOMPARE(entries().size(), 200);

        std::unique_ptr<QProcess> next = start(folder.root(), server.baseUrl());
        QVERIFY(waitUntil([&] { return next->state() == QProcess::NotRunning; }, 60000));
        QCOMPARE(next->exitCode(), 0);
        const QStringList after = entries();
        QCOMPARE(after.size(), 201);
        QCOMPARE(after.last(), QStringLiteral("s599"));
        QVERIFY2(server.problems().isEmpty(), qPrintable(server.problems().join("\n")));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (isChild())
        return runOneStart(qEnvironmentVariable("VELORIN_SYNC_START_ROOT"), qEnvironmentVariable("VELORIN_SYNC_START_URL"));
    TestInterruptedSync test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_interrupted_sync.moc"
