#include "page_shots.h"
#include "setup_page_fixture.h"

#include "app/theme/app_theme.h"
#include "base/app_events.h"
#include "model/background_task_event.h"
#include "pages/library/library_credential_controller.h"
#include "pages/library/library_list_controller.h"
#include "pages/library/library_management_controller.h"
#include "fakes/subsonic/fake_subsonic_server.h"
#include "server/config/server_config_list.h"
#include "server/data/artist_data.h"
#include "server/music_service_manager.h"
#include "server/sync/library_sync_service.h"
#include "support/answer_gate.h"
#include "support/pending_answer.h"
#include "support/run_task.h"

#include <QtTest>
#include <QCryptographicHash>
#include <QThread>

#include <atomic>

using namespace velorin;
using namespace velorin::test;

namespace {

std::shared_ptr<ServerConfig> addStored(MusicServiceConfig& config, const QString& id, MusicServerType kind,
                                        std::optional<QString> nickname = std::nullopt, bool direct = false)
{
    auto credentials = std::make_shared<ServerCredentials>();
    credentials->username = QStringLiteral("ann");
    credentials->password = QStringLiteral("pw");
    ServerConfig::Options options;
    options.id = id;
    options.nickname = nickname;
    options.directMode = direct;
    auto server = ServerConfig::create(kind, {HostInfo{QStringLiteral("http://127.0.0.1:9/"), true}}, {credentials}, options);
    addServer(config, server);
    serviceFor(*server, musicServiceManager().httpClient());
    return server;
}

void addSong(Database& db, const QString& server, const QString& section)
{
    runTask(db.execute(QStringLiteral(
        "INSERT INTO song (_id, server_type, server_id, section_id, item_id, title, album, artist, album_id, artist_id, "
        "type) VALUES (?, '0', ?, ?, 's1', 't', 'al', 'ar', 'al1', 'ar1', 'music')"),
        {QStringLiteral("0_%1_%2_s1").arg(server, section), server, section}));
}

qint64 songsOf(Database& db, const QString& server)
{
    return runTask(db.count(QStringLiteral("SELECT count(*) FROM song WHERE server_id = ?"), {server}));
}

// Removes S1 with the Remove of its library page, the sign-in page not shown; the
// hasCurrentServer of each ServerChangedEvent meanwhile, or nothing when the removal failed.
std::optional<QList<bool>> removeS1(SetupPageFixture& f)
{
    f.shell->models().serverSetup().setShowSetup(false);
    QList<bool> changes;
    QObject context;
    auto sub = appEventBus().on<ServerChangedEvent>(&context, [&](const ServerChangedEvent& e) { changes << e.hasCurrentServer; });
    LibraryManagementController page;
    page.setSetupObject(&f.shell->models().serverSetup());
    page.setServerId(QStringLiteral("S1"));
    if (!runTask(page.removeServer()))
        return std::nullopt;
    f.settle();
    return changes;
}

} // namespace

class TestLibraryPages : public QObject {
    Q_OBJECT

private slots:
    void listMarksTheCurrentServerAndFollowsSaves()
    {
        SetupPageFixture f;
        addStored(*f.config, QStringLiteral("S1"), MusicServerType::navidrome, QStringLiteral("Home"));
        addStored(*f.config, QStringLiteral("S2"), MusicServerType::jellyfin);
        LibraryListController list;
        QVariantList rows = list.rows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].toMap().value("title").toString(), QStringLiteral("Home"));
        QCOMPARE(rows[0].toMap().value("using").toString(), QStringLiteral("Using"));
        QCOMPARE(rows[1].toMap().value("title").toString(), QStringLiteral("Jellyfin"));
        QCOMPARE(rows[1].toMap().value("using").toString(), QString());

        // An alias of blanks removes the alias: the kind's name comes back.
        LibraryCredentialController alias;
        alias.setServerId(QStringLiteral("S1"));
        QCOMPARE(alias.initialText(), QStringLiteral("Home"));
        QSignalSpy redraws(&list, &LibraryListController::changed);
        alias.save(QStringLiteral("   "));
        f.settle();
        QVERIFY(!redraws.isEmpty());
        QCOMPARE(list.rows()[0].toMap().value("title").toString(), QStringLiteral("Navidrome"));
        alias.save(QStringLiteral("  Office "));
        QCOMPARE(list.rows()[0].toMap().value("title").toString(), QStringLiteral("Office"));
    }

    // Two servers of one kind without aliases read alike: the line under the name tells them
    // apart by address and user, never with a password that an address carried.
    void serversOfOneKindDifferByAddressAndUser_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("line");
        QTest::newRow("host and port") << "http://nas.lan:4533/" << "ann" << "nas.lan:4533 · ann";
        QTest::newRow("default port") << "https://music.example.org/" << "bo" << "music.example.org · bo";
        QTest::newRow("user in the address") << "http://cy:secret@10.0.0.5:4040/" << "cy" << "10.0.0.5:4040 · cy";
    }
    void serversOfOneKindDifferByAddressAndUser()
    {
        QFETCH(QString, url);
        QFETCH(QString, user);
        QFETCH(QString, line);
        SetupPageFixture f;
        addStored(*f.config, QStringLiteral("S1"), MusicServerType::subsonic);
        auto credentials = std::make_shared<ServerCredentials>();
        credentials->username = user;
        credentials->password = QStringLiteral("pw");
        ServerConfig::Options options;
        options.id = QStringLiteral("S2");
        addServer(*f.config, ServerConfig::create(MusicServerType::subsonic, {HostInfo{url, true}}, {credentials}, options));
        LibraryListController list;
        const QVariantList rows = list.rows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].toMap().value("title").toString(), rows[1].toMap().value("title").toString());
        QCOMPARE(rows[0].toMap().value("subtitle").toString(), QStringLiteral("127.0.0.1:9 · ann"));
        QCOMPARE(rows[1].toMap().value("subtitle").toString(), line);
    }

    void managementTilesFollowThePagesServer()
    {
        SetupPageFixture f;
        addStored(*f.config, QStringLiteral("S1"), MusicServerType::subsonic);
        auto other = addStored(*f.config, QStringLiteral("S2"), MusicServerType::jellyfin, std::nullopt, true);
        LibraryManagementController current;
        current.setServerId(QStringLiteral("S1"));
        QVERIFY(!current.showUse());
        QVERIFY(!current.showSection());  // Subsonic has no sections
        QVERIFY(current.showSync());
        QCOMPARE(current.alias(), QStringLiteral("Not Set"));
        QCOMPARE(current.songCount(), QStringLiteral("Unknown"));

        // Another server's page: its own direct mode decides "Sync Now", and the switch changes it, not the current one's.
        LibraryManagementController page;
        page.setServerId(QStringLiteral("S2"));
        QVERIFY(page.showUse());
        QVERIFY(page.directMode());
        QVERIFY(!page.showSync());
        page.setDirectMode(false);
        QVERIFY(!other->directMode);
        QVERIFY(page.showSync());
        QVERIFY(!f.config->servers().front()->directMode);

        LibraryManagementController missing;
        missing.setServerId(QStringLiteral("nope"));
        QCOMPARE(missing.title(), QStringLiteral("Library"));
        QVERIFY(!missing.showUse());
    }

    // A server that tells no song count (supysonic without its scanner answers the scan status
    // with an error) and lists no totals: the tiles show what the mirror holds. An empty
    // mirror tells nothing either.
    void countsComeFromTheMirrorWhereTheServerGivesNone_data()
    {
        QTest::addColumn<int>("reported");  // the scan status's count; -1: no scan status
        QTest::addColumn<int>("mirrored");  // songs in the mirror
        QTest::addColumn<QString>("songs");
        QTest::addColumn<QString>("albums");
        QTest::newRow("no scan status") << -1 << 3 << "3" << "1";
        QTest::newRow("count 0 of a failed status") << 0 << 3 << "3" << "1";
        QTest::newRow("the server's count") << 12 << 3 << "12" << "1";
        QTest::newRow("empty mirror") << -1 << 0 << "Unknown" << "Unknown";
    }
    void countsComeFromTheMirrorWhereTheServerGivesNone()
    {
        QFETCH(int, reported);
        QFETCH(int, mirrored);
        QFETCH(QString, songs);
        QFETCH(QString, albums);
        SetupPageFixture f;
        auto server = addStored(*f.config, QStringLiteral("S1"), MusicServerType::subsonic);
        MusicServerInfo info;
        if (reported >= 0)
            info.scanStatus = ScanStatus{false, reported, 0, std::nullopt};
        server->info = info;
        for (int n = 0; n < mirrored; ++n)
            runTask(f.db->execute(QStringLiteral(
                "INSERT INTO song (_id, server_type, server_id, section_id, item_id, title, album, artist, album_id, "
                "artist_id, type) VALUES (?, '0', 'S1', 'default', ?, 't', 'al', 'ar', 'al1', 'ar1', 'music')"),
                {QStringLiteral("0_S1_default_s%1").arg(n), QStringLiteral("s%1").arg(n)}));
        if (mirrored > 0)
            runTask(f.db->execute(QStringLiteral(
                "INSERT INTO album (_id, server_type, server_id, section_id, item_id, title, artist, year, cover_art_id, "
                "duration, create_time, artist_id, song_count) VALUES ('0_S1_default_al1', '0', 'S1', 'default', 'al1', "
                "'al', 'ar', 0, '', 0, '', 'ar1', ?)"),
                {mirrored}));
        // The end of a sync is when the mirror's counts change.
        BackgroundTaskEvent ended;
        ended.type = BackgroundTaskType::loadingData;
        appEventBus().fire(ended);

        LibraryManagementController page;
        page.setServerId(QStringLiteral("S1"));
        // The page's refresh finds the server unreachable: the counts stay those of the mirror.
        // The server's own count shows at once, the mirror's are read after: wait for both.
        QVERIFY2(waitUntil([&] { return !page.busy() && page.songCount() == songs && page.albumCount() == albums; }, 20000),
                 qPrintable(page.songCount() + QStringLiteral(" / ") + page.albumCount()));
    }

    void removingTheCurrentOfTwoMakesTheOtherCurrent()
    {
        SetupPageFixture f;
        addStored(*f.config, QStringLiteral("S1"), MusicServerType::subsonic);
        addStored(*f.config, QStringLiteral("S2"), MusicServerType::subsonic);
        for (const char* server : {"S1", "S2"})
            for (const char* section : {"A", "B"})
                addSong(*f.db, QString::fromLatin1(server), QString::fromLatin1(section));
        const std::optional<QList<bool>> changes = removeS1(f);
        QVERIFY(changes);
        QCOMPARE(songsOf(*f.db, QStringLiteral("S1")), 0);
        QCOMPARE(songsOf(*f.db, QStringLiteral("S2")), 2);
        QCOMPARE(f.config->currentServerId, std::optional<QString>(QStringLiteral("S2")));
        QCOMPARE(*changes, QList<bool>{true});
        QVERIFY(!f.setupShown());
    }

    void removingTheLastServerShowsTheSignInWithoutCancel()
    {
        SetupPageFixture f;
        addStored(*f.config, QStringLiteral("S1"), MusicServerType::subsonic);
        const std::optional<QList<bool>> changes = removeS1(f);
        QVERIFY(changes);
        QVERIFY(f.config->servers().empty());
        QVERIFY(!f.config->currentServerId);
        QCOMPARE(*changes, QList<bool>{false});
        QVERIFY(librarySyncService().cancelled);
        QVERIFY(f.setupShown());
        QVERIFY(!f.shell->models().serverSetup().cancellable());
    }

    // The library page removes a server while its client waits for an answer (the artist page's
    // look-up): once the answer comes, the client reads its server's settings, not freed memory,
    // and asks the removed server nothing more; the look-up ends and stores nothing of it.
    // Back while the server checks a new password: once it has said yes, the password page
    // is gone already, and the library page the user came back to stays shown.
    void backWhileANewPasswordIsCheckedKeepsThePageComeBackTo()
    {
        SetupPageFixture f;
        FakeSubsonicServer fake(QStringLiteral("ann"), QStringLiteral("new-pw"), QStringLiteral("Velorin"));
        auto gate = std::make_shared<AnswerGate>();
        gate->holding = true;
        fake.hold(QStringLiteral("ping"), gate);
        const std::shared_ptr<ServerConfig> server = addStored(*f.config, QStringLiteral("S1"), MusicServerType::subsonic);
        server->hosts = {HostInfo{fake.baseUrl(), true}};
        f.shell->models().serverSetup().setShowSetup(false);
        QVERIFY(f.loadShell());
        f.router.push(QStringLiteral("/settings/libraries/S1"));
        f.settle();
        f.router.push(QStringLiteral("/settings/libraries/S1/password"));
        f.settle();
        f.typeInto(QStringLiteral("credentialField"), QStringLiteral("new-pw"));
        f.view.pressKey(Qt::Key_Return);
        // the check of the new password (the program's own look at the server pings with the old one)
        const auto newPasswordChecks = [&] {
            int checks = 0;
            for (const RecordedRequest& request : fake.requests(QStringLiteral("ping"))) {
                QString salt;
                QString token;
                for (const auto& [key, value] : request.queryItems) {
                    if (key == QLatin1String("s"))
                        salt = value;
                    else if (key == QLatin1String("t"))
                        token = value;
                }
                checks += QCryptographicHash::hash(QStringLiteral("new-pw%1").arg(salt).toUtf8(), QCryptographicHash::Md5).toHex() == token;
            }
            return checks;
        };
        QTRY_COMPARE_WITH_TIMEOUT(newPasswordChecks(), 1, 20000);
        f.click(QStringLiteral("backButton"));
        QCOMPARE(f.router.currentLocation(), QStringLiteral("/settings/libraries/S1"));
        gate->open();
        // taken: the password is the new one, and the page that asked closes (or not) right after
        QTRY_COMPARE_WITH_TIMEOUT(currentCredentials(*server)->password, QStringLiteral("new-pw"), 20000);
        f.settle();
        QCOMPARE(f.router.currentLocation(), QStringLiteral("/settings/libraries/S1"));
        QVERIFY2(fake.problems().isEmpty(), qPrintable(fake.problems().join(u'\n')));
    }

    void removingAServerWhileItsRequestIsOutEndsTheRequestSafely()
    {
        SetupPageFixture f;
        FakeSubsonicServer fake(QStringLiteral("ann"), QStringLiteral("pw"), QStringLiteral("Velorin"));
        fake.answer(QStringLiteral("getArtist"), "<artist id=\"ar1\" name=\"Held\" albumCount=\"0\"/>");
        fake.answer(QStringLiteral("getArtistInfo2"), "<artistInfo2/>");
        fake.answer(QStringLiteral("getScanStatus"), "<scanStatus scanning=\"false\" count=\"0\"/>");
        auto gate = std::make_shared<AnswerGate>();
        gate->holding = true;
        fake.hold(QStringLiteral("getArtist"), gate);
        addStored(*f.config, QStringLiteral("S2"), MusicServerType::subsonic);
        addStored(*f.config, QStringLiteral("S1"), MusicServerType::subsonic)->hosts = {HostInfo{fake.baseUrl(), true}};

        const PendingAnswer<std::optional<ArtistRow>> artist =
            startAnswer(artistDetailExt(musicServiceManager().musicServerOf(QStringLiteral("S1")), QStringLiteral("ar1")));
        QTRY_COMPARE_WITH_TIMEOUT(fake.requests(QStringLiteral("getArtist")).size(), 1, 20000);

        const std::weak_ptr<ServerConfig> stored = f.config->server(QStringLiteral("S1"));
        QVERIFY(removeS1(f));
        QVERIFY(!f.config->server(QStringLiteral("S1")));
        // the answer comes once nothing else of the program holds the server (the library page's
        // own refresh of it included)
        QTRY_VERIFY_WITH_TIMEOUT(stored.expired(), 20000);
        gate->open();
        QTRY_VERIFY_WITH_TIMEOUT(artist.done(), 20000);
        QVERIFY(!artist.value());
        QCOMPARE(fake.requests(QStringLiteral("getArtistInfo2")).size(), 0);
        QCOMPARE(runTask(f.db->count(QStringLiteral("SELECT count(*) FROM artist WHERE server_id = 'S1'"))), 0);
        QVERIFY2(fake.problems().isEmpty(), qPrintable(fake.problems().join(u'\n')));
    }

    // Remove goes while the library page's look at its server is still out, and that look is
    // answered while the removal is deleting the server's rows (a large library takes a while):
    // the page has let go of the server, and asks it nothing more.
    void aServerBeingRemovedIsAskedNothingMoreByItsPage()
    {
        SetupPageFixture f;
        FakeSubsonicServer fake(QStringLiteral("ann"), QStringLiteral("pw"), QStringLiteral("Velorin"));
        fake.answer(QStringLiteral("getScanStatus"), "<scanStatus scanning=\"false\" count=\"7\"/>");
        auto status = std::make_shared<AnswerGate>();
        status->holding = true;
        fake.hold(QStringLiteral("getScanStatus"), status);
        addStored(*f.config, QStringLiteral("S2"), MusicServerType::subsonic);
        addStored(*f.config, QStringLiteral("S1"), MusicServerType::subsonic)->hosts = {HostInfo{fake.baseUrl(), true}};
        const std::weak_ptr<ServerConfig> stored = f.config->server(QStringLiteral("S1"));
        const long holders = stored.use_count();

        LibraryManagementController page;
        page.setSetupObject(&f.shell->models().serverSetup());
        page.setServerId(QStringLiteral("S1"));
        QTRY_COMPARE_WITH_TIMEOUT(fake.requests(QStringLiteral("getScanStatus")).size(), 1, 20000);
        // the rows' removal waits on the database behind this job until the test lets it go
        auto release = std::make_shared<std::atomic<bool>>(false);
        auto letGo = qScopeGuard([release] { *release = true; });
        const PendingAnswer<bool> blocker = startAnswer(f.db->run<bool>([release](SqliteConnection&) {
            for (int i = 0; i < 6000 && !*release; ++i)
                QThread::msleep(10);
            return true;
        }));
        const PendingAnswer<bool> removal = startAnswer(page.removeServer());
        status->open();
        // the page's look has ended, its server still stored while its rows go
        QVERIFY2(waitUntil([&] { return stored.use_count() == holders; }, 20000), qPrintable(QString::number(stored.use_count())));
        QVERIFY(f.config->server(QStringLiteral("S1")));
        QVERIFY2(fake.problems().isEmpty(), qPrintable(fake.problems().join(u'\n')));
        *release = true;
        QTRY_VERIFY_WITH_TIMEOUT(removal.done(), 20000);
        QVERIFY(blocker.done());
        QVERIFY(removal.value());
        QVERIFY(!f.config->server(QStringLiteral("S1")));
        QTRY_VERIFY_WITH_TIMEOUT(stored.expired(), 20000);
        QVERIFY2(fake.problems().isEmpty(), qPrintable(fake.problems().join(u'\n')));
    }

    // Pictures of the pages for a person to look at, in both themes and languages; only when
    // VELORIN_PAGE_SHOTS names a folder.
    void renderPages_data()
    {
        PageShots::addRows();
    }
    void renderPages()
    {
        if (PageShots::folder().isEmpty())
            QSKIP("VELORIN_PAGE_SHOTS not set");
        SetupPageFixture f(PageShots::rowLocale().constData());
        const PageShots shots;
        auto home = addStored(*f.config, QStringLiteral("S1"), MusicServerType::jellyfin, QStringLiteral("Home NAS"));
        home->hosts << HostInfo{QStringLiteral("http://192.168.1.20:8096/"), true}
                    << HostInfo{QStringLiteral("https://music.example.org/"), false};
        home->sections = QList<MSSection>{MSSection{QStringLiteral("1"), QStringLiteral("music"), QStringLiteral("Music")}};
        home->selectedSectionKey = QStringLiteral("1");
        addStored(*f.config, QStringLiteral("S2"), MusicServerType::subsonic);
        f.shell->models().serverSetup().setShowSetup(false);
        QVERIFY(f.loadShell());
        // the program's window is filled with the theme's background (Main.qml); the test window is not
        f.view.view().setColor(AppTheme::instance().background());
        const QList<std::pair<QString, std::function<void()>>> pages{
            {QStringLiteral("library_list"), [&] { f.router.push(QStringLiteral("/settings/libraries")); }},
            {QStringLiteral("library_detail"), [&] { f.router.push(QStringLiteral("/settings/libraries/S1")); }},
            {QStringLiteral("library_password"), [&] { f.router.push(QStringLiteral("/settings/libraries/S1/password")); }},
            {QStringLiteral("server_hosts"),
             [&] { f.router.pushNamed(QStringLiteral("libraryHostSettings"), {}, {}, QStringLiteral("S1")); }},
            {QStringLiteral("url_viewer"),
             [&] { f.router.push(QStringLiteral("/url_viewer?url=http%3A%2F%2Fann%3Asecret%40192.168.1.20%3A8096%2F")); }},
        };
        for (const auto& [name, open] : pages) {
            f.router.go(QStringLiteral("/"));
            open();
            f.settle();
            QTest::qWait(400);
            QVERIFY(f.view.savePng(shots.path(name)));
        }
    }
};

QTEST_MAIN(TestLibraryPages)
#include "tst_library_pages.moc"
