#include "sync_fixture.h"

#include "app/startup/startup_error.h"
#include "server/sync/library_sync.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

// A sync the database refuses to keep is shown in the window, as a database that cannot be
// opened is; other failures stay in the log.
class TestSyncDatabaseErrors : public QObject {
    Q_OBJECT

private slots:
    void failureShownInTheWindow_data()
    {
        QTest::addColumn<bool>("readOnlyDatabase");
        QTest::addColumn<bool>("serverFails");
        QTest::addColumn<QString>("shown");
        QTest::newRow("read-only database") << true << false << QStringLiteral("数据库无法写入：");
        QTest::newRow("server error") << false << true << QString();
        QTest::newRow("no failure") << false << false << QString();
    }
    void failureShownInTheWindow()
    {
        QFETCH(bool, readOnlyDatabase);
        QFETCH(bool, serverFails);
        QFETCH(QString, shown);
        SyncFixture fixture;
        fillLibrary(fixture.client(), 30);
        reportSongCount(fixture.client(), 30);
        if (serverFails)
            fixture.client().failArtists = true;
        // Root ignores file modes, so the connection itself is made read-only: every write
        // then fails with SQLITE_READONLY, as on a read-only file, folder or mount.
        if (readOnlyDatabase)
            runTask(fixture.db->execute(QStringLiteral("PRAGMA query_only = ON")));

        QmlTestView view;
        QVERIFY(view.load(QmlTestView::withAppLayers()));
        bool threw = false;
        try {
            runTask(syncLibraryShowingDatabaseErrors(librarySyncService(), *view.view().engine(), &view.view()), 30000);
        } catch (const std::exception&) {
            threw = true;
        }
        QCOMPARE(threw, serverFails);
        QVERIFY(!librarySyncService().syncId);

        QQuickItem* line = view.find(QStringLiteral("startupError"), true);
        QCOMPARE(line != nullptr, !shown.isEmpty());
        if (line) {
            const QString text = line->property("text").toString();
            QVERIFY2(text.startsWith(shown) && text.contains(QStringLiteral("readonly")), qPrintable(text));
            QVERIFY(!view.grab().isNull());
        } else if (!serverFails) {
            QCOMPARE(fixture.count(QStringLiteral("song")), 30);
        }
        if (readOnlyDatabase)
            runTask(fixture.db->execute(QStringLiteral("PRAGMA query_only = OFF")));
    }

    // A second failure replaces the text instead of stacking another line.
    void repeatedFailureKeepsOneLine()
    {
        SyncFixture fixture;
        fillLibrary(fixture.client(), 10);
        reportSongCount(fixture.client(), 10);
        runTask(fixture.db->execute(QStringLiteral("PRAGMA query_only = ON")));
        QmlTestView view;
        QVERIFY(view.load(QmlTestView::withAppLayers()));
        for (int i = 0; i < 2; ++i)
            runTask(syncLibraryShowingDatabaseErrors(librarySyncService(), *view.view().engine(), &view.view()), 30000);
        QCOMPARE(view.findAll(QStringLiteral("startupError")).size(), 1);
        runTask(fixture.db->execute(QStringLiteral("PRAGMA query_only = OFF")));
    }
};

QTEST_MAIN(TestSyncDatabaseErrors)
#include "tst_sync_database_errors.moc"
