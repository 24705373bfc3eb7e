#include "generated_library.h"
#include "real_client_fixture.h"

#include "fakes/navidrome/fake_navidrome_server.h"
#include "model/app_localizations.h"
#include "server/signin/sign_in.h"
#include "server/sync/library_sync.h"
#include "settings/global_settings.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const QString kUser = QStringLiteral("ann");
const QString kPassword = QStringLiteral("pa ss&word");

SignInArgs credentialsFor(const QString& address, const QString& password = kPassword)
{
    SignInArgs args;
    args.address = address;
    args.username = kUser;
    args.password = password;
    return args;
}

} // namespace

class TestSyncFromFakes : public QObject {
    Q_OBJECT

private slots:
    void init() { setAppLocale(QLocale(QStringLiteral("en"))); }

    void subsonicSignInAndFullSync()
    {
        FirstStartFixture fixture;
        FakeSubsonicServer server(kUser, kPassword, QStringLiteral("Velorin"));
        auto library = std::make_shared<GeneratedLibrary>();
        library->songs = 1300;
        library->artists = 40;
        serveGeneratedLibrary(server, library);
        SignInModel model;
        model.serverType = MusicServerType::subsonic;
        LogCapture logs;

        runTask(signIn(model, credentialsFor(server.http().baseUrl())));
        QCOMPARE(model.loginState(), LoginState::success);
        QCOMPARE(fixture.config->currentServerId, std::optional<QString>(model.server->id()));
        QVERIFY(!GlobalSettings::instance().dataFetch.incrementalSync);
        QCOMPARE(GlobalSettings::instance().transform.transcodeFormats, AudioFormat::mp3);
        QVERIFY(logs.contains(QStringLiteral("登录成功，正在初始化音乐库")));
        QVERIFY(logs.contains(QStringLiteral("初始化完成")));

        runTask(syncLibrary(librarySyncService()), 60000);
        QCOMPARE(fixture.count("song"), 1300);
        QCOMPARE(fixture.count("album"), library->albums());
        QCOMPARE(fixture.count("artist"), library->artistCount());
        QCOMPARE(fixture.count("song_list"), library->playlists);
        // Subsonic answers a playlist whole, so its first page is all of it.
        QCOMPARE(fixture.count("song_list_relation"), library->playlists * library->songsPerPlaylist);
        QVERIFY(fixture.count("folder") > library->artistCount());
        QVERIFY2(server.problems().isEmpty(), qPrintable(server.problems().join("\n")));
        QVERIFY(logs.contains(QStringLiteral("服务器歌曲数量：1300，本地歌曲数量：0")));
        QVERIFY(logs.contains(QStringLiteral("服务器数据同步完成")));

        // Unchanged library: one count, no pages.
        const int searches = server.requests(QStringLiteral("search3")).size();
        runTask(syncLibrary(librarySyncService()), 60000);
        QCOMPARE(server.requests(QStringLiteral("search3")).size(), searches);
        QVERIFY(logs.contains(QStringLiteral("服务端歌曲数量少于本地歌曲数量，无需同步")));
    }

    void subsonicRefusals_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<std::optional<QString>>("message");
        QTest::newRow("wrong password (40)") << 40 << std::optional<QString>();
        QTest::newRow("not allowed (50)") << 50 << std::optional<QString>("Insufficient permissions");
    }
    void subsonicRefusals()
    {
        QFETCH(int, code);
        QFETCH(std::optional<QString>, message);
        FirstStartFixture fixture;
        FakeSubsonicServer server(kUser, kPassword, QStringLiteral("Velorin"));
        server.fail(QStringLiteral("ping"), code, QStringLiteral("refused"));
        SignInModel model;
        model.serverType = MusicServerType::subsonic;
        LogCapture logs;
        runTask(signIn(model, credentialsFor(server.http().baseUrl())));
        QCOMPARE(model.loginState(), LoginState::fail);
        QCOMPARE(model.message(), message);
        QVERIFY(fixture.config->servers().empty());
        QVERIFY(logs.contains(QStringLiteral("登录失败："), true));
        for (const QString& line : logs.messages())
            QVERIFY2(!line.contains(QStringLiteral("&t=")) || line.contains(QStringLiteral("t=***")), qPrintable(line));
    }

    void navidromeSignIn_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("accepted") << false;
        QTest::newRow("wrong password") << true;
    }
    void navidromeSignIn()
    {
        QFETCH(bool, refused);
        FirstStartFixture fixture;
        FakeNavidromeServer server(kUser, kPassword);
        server.setLoginRefused(refused);
        SignInModel model;
        model.serverType = MusicServerType::navidrome;
        model.directMode = true;
        GlobalSettings::instance().personalization.homeSuggestionType = HomeSuggestionType::album;
        runTask(signIn(model, credentialsFor(server.baseUrl())));
        QCOMPARE(model.loginState(), refused ? LoginState::fail : LoginState::success);
        QCOMPARE(fixture.config->servers().size(), refused ? 0u : 1u);
        if (!refused) {
            QVERIFY(GlobalSettings::instance().dataFetch.incrementalSync);
            QCOMPARE(GlobalSettings::instance().personalization.homeSuggestionType, HomeSuggestionType::album);
            QVERIFY(currentCredentials(*model.server)->navidromeToken);
        }
        QVERIFY2(server.problems().isEmpty(), qPrintable(server.problems().join("\n")));
    }
};

QTEST_GUILESS_MAIN(TestSyncFromFakes)
#include "tst_sync_from_fakes.moc"
