#include "database/database.h"

#include "db_fixture.h"

#include <QtTest>

using namespace velorin;

class TestWalCheckpointer : public QObject {
    Q_OBJECT

private slots:
    // A database file's commits leave the WAL to checkpoints beside the worker: SQLite's own
    // checkpoint is out of the commits' way, and once those beside are settled what the commits
    // wrote is in the file itself. A pragma that put SQLite's own back gives way to them again.
    void commitsAreCopiedBesideTheWorker()
    {
        test::DbFixture f;
        const auto ownCheckpointPages = [&f] {
            return test::runTask(f.db->rawQuery("PRAGMA wal_autocheckpoint")).value(0).value("wal_autocheckpoint").toInt();
        };
        QCOMPARE(ownCheckpointPages(), 0);
        test::runTask(f.db->execute("CREATE TABLE blob_rows (n INTEGER PRIMARY KEY, body BLOB)"));
        // Eight commits of 400 pages: past the 1000 pages a checkpoint beside is asked for at.
        for (int commit = 0; commit < 8; ++commit) {
            test::runTask(f.db->run<void>([commit](SqliteConnection& connection) {
                SqliteTransaction transaction(connection);
                for (int i = 0; i < 400; ++i)
                    connection.execute("INSERT INTO blob_rows (n, body) VALUES (?, zeroblob(3000))", {commit * 400 + i});
                transaction.commit();
            }));
        }
        test::runTask(f.db->settleCheckpointsBeside());
        // The file itself holds the rows (3,200 of 3,000 bytes), not only the WAL.
        const qint64 fileSize = QFileInfo(f.db->path()).size();
        QVERIFY2(fileSize > 9'000'000, qPrintable(QString::number(fileSize)));
        QCOMPARE(f.count("SELECT count(*) FROM blob_rows"), 3200);

        test::runTask(f.db->run<void>([](SqliteConnection& connection) {
            connection.query("PRAGMA wal_autocheckpoint=16384");
        }));
        QCOMPARE(ownCheckpointPages(), 16384);
        test::runTask(f.db->run<void>([](SqliteConnection& connection) { connection.resumeWalHook(); }));
        QCOMPARE(ownCheckpointPages(), 0);
    }
};

QTEST_GUILESS_MAIN(TestWalCheckpointer)
#include "tst_wal_checkpointer.moc"
