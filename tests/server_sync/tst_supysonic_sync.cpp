#include "integration_supysonic/supysonic_server.h"
#include "real_client_fixture.h"

#include "model/app_localizations.h"
#include "server/signin/sign_in.h"
#include "server/sync/library_sync.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

class TestSupysonicSync : public QObject {
    Q_OBJECT

private slots:
    void signInAndFullSyncCopyEverySong()
    {
        setAppLocale(QLocale(QStringLiteral("en")));
        QList<SupysonicServer::Track> tracks;
        for (int n = 0; n < 30; ++n) {
            const int album = n / 6;
            const int artist = album / 2;
            tracks.append({QStringLiteral("Artist %1/Album %2/%3.mp3").arg(artist).arg(album).arg(n, 2, 10, QLatin1Char('0')),
                           QStringLiteral("Song %1").arg(n), QStringLiteral("Artist %1").arg(artist),
                           QStringLiteral("Album %1").arg(album), n % 6 + 1});
        }
        SupysonicServer supysonic;
        QVERIFY2(supysonic.start(tracks, QStringLiteral("ann"), QStringLiteral("pä ss&wörd 夏")), qPrintable(supysonic.error()));
        FirstStartFixture fixture;

        SignInModel model;
        model.serverType = MusicServerType::subsonic;
        SignInArgs args;
        args.address = supysonic.baseUrl();
        args.username = QStringLiteral("ann");
        args.password = QStringLiteral("pä ss&wörd 夏");
        runTask(signIn(model, args), 30000);
        QCOMPARE(model.loginState(), LoginState::success);

        runTask(syncLibrary(librarySyncService(), nullptr, true), 120000);
        QCOMPARE(fixture.count("song"), 30);
        QCOMPARE(fixture.count("album"), 5);
        QCOMPARE(fixture.count("artist"), 3);
        const auto titles = runTask(fixture.db->rawQuery(QStringLiteral("SELECT title FROM song ORDER BY title")));
        QStringList stored;
        for (const auto& row : titles)
            stored << row.value(QStringLiteral("title")).toString();
        QStringList expected;
        for (const auto& track : tracks)
            expected << track.title;
        expected.sort();
        QCOMPARE(stored, expected);
        QVERIFY(!librarySyncService().syncId);
    }
};

QTEST_GUILESS_MAIN(TestSupysonicSync)
#include "tst_supysonic_sync.moc"
