/*
 * Runs the asynchronous Database API against a DbFixture that each test builds for itself. The
 * coroutines are driven by test::runTask, which hands back the result or lets a SqliteError
 * through to the test. Row, batch and error tests use the small local_playlist table, whose NOT
 * NULL order_index gives an easy way to make a statement fail. The large batch uses song. Work
 * that needs several statements on one connection goes through run() with a SqliteConnection.
 */
#include "database/database.h"
#include "database/schema.h"

#include "db_fixture.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QtTest>

using namespace velorin;

namespace {

// The pointer is taken by value, so the coroutine frame holds its own share of the Database while
// it is suspended.
QCoro::Task<QThread*> threadAfterAwait(std::shared_ptr<Database> db)
{
    // Only the resumption matters here; the row is thrown away.
    co_await db->rawQuery("SELECT 1");
    co_return QThread::currentThread();
}

// Every i gives its own _id and item_id (7 gives subsonic_S1_default_7), so batches over separate
// ranges never replace each other's rows and a row count tells exactly what was stored.
QVariantMap songValues(int i)
{
    const QString id = QString::number(i);
    return {{"_id", "subsonic_S1_default_" + id}, {"server_type", "subsonic"}, {"server_id", "S1"},
            {"section_id", "default"}, {"item_id", id}, {"title", "t" + id}, {"album", "a"}, {"artist", "/x/"},
            {"album_id", "al"}, {"artist_id", "/1/"}, {"type", "music"}};
}

// The table name is joined into the SQL because an identifier cannot be bound, so pass only fixed
// names. An aggregate without GROUP BY yields one row even for an empty table, which makes first()
// valid.
int count(Database& db, const QString& table)
{
    return test::runTask(db.rawQuery("SELECT count(*) AS n FROM " + table)).first().value("n").toInt();
}

} // namespace

class TestDatabase : public QObject {
    Q_OBJECT

private slots:
    void callsResumeOnTheCallingThread()
    {
        test::DbFixture f;
        // The thread is read inside the coroutine after the await. Had the continuation run on the
        // thread that executed the query, the pointers would differ.
        QThread* after = test::runTask(threadAfterAwait(f.db));
        QCOMPARE(after, QThread::currentThread());
    }

    void rowOperations()
    {
        test::DbFixture f;
        Database& db = *f.db;
        // Quotes and SQL in a value stay data: values are only ever bound.
        const QString hostile = "x'); DROP TABLE local_playlist; --";
        const qint64 rowId = test::runTask(db.insert("local_playlist", {{"_id", hostile}, {"order_index", 1}}));
        QVERIFY(rowId > 0);
        test::runTask(db.insert("local_playlist", {{"_id", "b"}, {"order_index", 2}}));
        // replace on conflict keeps one row per key
        test::runTask(db.insert("local_playlist", {{"_id", "b"}, {"order_index", 3}}));
        // Two rows: the hostile key and one "b", whose order_index is now 3.
        QCOMPARE(count(db, "local_playlist"), 2);

        QueryOptions byKey;
        byKey.where = "_id = ?";
        byKey.whereArgs = {hostile};
        QCOMPARE(test::runTask(db.query("local_playlist", byKey)).first().value("order_index").toLongLong(), 1);

        // Descending order puts "b" (3) before the hostile row (1); offset 1 skips "b", so the
        // page holds the hostile row alone.
        QueryOptions paged;
        paged.columns = {"_id"};
        paged.orderBy = "order_index DESC";
        paged.limit = 1;
        paged.offset = 1;
        const SqlRows page = test::runTask(db.query("local_playlist", paged));
        QCOMPARE(page.size(), 1);
        QCOMPARE(page.first().keys(), QStringList{"_id"});
        QCOMPARE(page.first().value("_id").toString(), hostile);

        // update and remove return the number of rows they touched. "b" goes from 3 to 9, and the
        // remove then finds it by that new value.
        QCOMPARE(test::runTask(db.update("local_playlist", {{"order_index", 9}}, "_id = ?", {"b"})), 1);
        QCOMPARE(test::runTask(db.remove("local_playlist", "order_index = ?", {9})), 1);
        test::runTask(db.execute("DELETE FROM local_playlist WHERE _id = ?", {hostile}));
        QCOMPARE(count(db, "local_playlist"), 0);
    }

    void errorsReachTheCaller()
    {
        test::DbFixture f;
        QVERIFY_THROWS_EXCEPTION(SqliteError, test::runTask(f.db->rawQuery("SELECT * FROM no_such_table")));
        // NOT NULL column left out
        QVERIFY_THROWS_EXCEPTION(SqliteError, test::runTask(f.db->insert("local_playlist", {{"_id", "x"}})));
        // the connection is still usable afterwards
        QCOMPARE(count(*f.db, "local_playlist"), 0);
    }

    // A commit returns one result per operation, in the order they were added, and a failing
    // operation undoes the ones before it.
    void batchIsAllOrNothing()
    {
        test::DbFixture f;
        Batch batch;
        batch.insert("local_playlist", {{"_id", "a"}, {"order_index", 1}});
        batch.insert("local_playlist", {{"_id", "a"}, {"order_index", 2}}, ConflictAlgorithm::ignore);
        // No condition, so it touches the whole table. The ignored duplicate added nothing, which
        // is why the result is 1 and not 2.
        batch.update("local_playlist", {{"order_index", 5}});
        batch.query("local_playlist");
        batch.remove("local_playlist", "_id = ?", {"zzz"});
        const QVariantList results = test::runTask(f.db->commit(batch));
        QCOMPARE(results.size(), 5);
        QVERIFY(results[0].toLongLong() > 0);
        QCOMPARE(results[1].toLongLong(), 0);   // ignored
        QCOMPARE(results[2].toLongLong(), 1);
        QCOMPARE(results[3].toList().size(), 1);
        QCOMPARE(results[4].toLongLong(), 0);

        // "b" would be valid by itself. It must vanish with the failing "c", leaving the count at
        // the 1 row of the first batch.
        Batch failing;
        failing.insert("local_playlist", {{"_id", "b"}, {"order_index", 1}});
        failing.execute("INSERT INTO local_playlist (_id) VALUES (?)", {"c"}); // NOT NULL fails
        QVERIFY_THROWS_EXCEPTION(SqliteError, test::runTask(f.db->commit(failing, false)));
        QCOMPARE(count(*f.db, "local_playlist"), 1);
    }

    void largeBatchCommitsWhileTheUiLoopRuns()
    {
        test::DbFixture f;
        Batch batch;
        for (int i = 0; i < 10000; ++i)
            batch.insert("song", songValues(i), ConflictAlgorithm::replace);
        // The ticks are counted on the test's own thread, so they can only grow while its event
        // loop is turning. The check asks for one tick per 20 ms of commit: 400 ms needs 20. Below
        // 20 ms the division gives 0, hence the separate demand for at least one.
        int ticks = 0;
        QTimer timer;
        timer.setInterval(1);
        connect(&timer, &QTimer::timeout, [&ticks]() { ++ticks; });
        timer.start();
        QElapsedTimer clock;
        clock.start();
        test::runTask(f.db->commit(batch, false), 60000);
        const qint64 elapsed = clock.elapsed();
        timer.stop();
        QCOMPARE(count(*f.db, "song"), 10000);
        // The UI loop kept running for the whole commit, not only after it.
        QVERIFY2(ticks >= 1 && ticks >= elapsed / 20, qPrintable(QString("%1 ticks in %2 ms").arg(ticks).arg(elapsed)));

        // One transaction: a failure at the very end leaves none of the 10,000 rows.
        Batch doomed;
        // These keys do not overlap the stored 0 to 9999, so any row that survived the failure
        // would push the count above 10000.
        for (int i = 10000; i < 20000; ++i)
            doomed.insert("song", songValues(i), ConflictAlgorithm::replace);
        doomed.execute("INSERT INTO song (_id) VALUES ('broken')");
        QVERIFY_THROWS_EXCEPTION(SqliteError, test::runTask(f.db->commit(doomed, false), 60000));
        QCOMPARE(count(*f.db, "song"), 10000);
    }

    // Counts are remembered between changes; every kind of change must show in the next count.
    void countsFollowEveryChange()
    {
        test::DbFixture f;
        Database& db = *f.db;
        // The same text is used for each count, so a remembered result could be returned if a
        // change failed to discard it.
        const QString sql = "SELECT count(*) FROM local_playlist WHERE order_index > ?";
        auto positive = [&] { return test::runTask(db.count(sql, {0})); };
        // Counting the empty table first gives the cache a 0 that the inserts below must displace.
        QCOMPARE(positive(), 0);
        test::runTask(db.insert("local_playlist", {{"_id", "a"}, {"order_index", 1}}));
        test::runTask(db.insert("local_playlist", {{"_id", "b"}, {"order_index", 2}}));
        QCOMPARE(positive(), 2);
        QCOMPARE(test::runTask(db.count(sql, {1})), 1);   // the arguments are part of what is remembered
        // "a" drops to 0, which is not above 0, so only "b" is still counted.
        test::runTask(db.update("local_playlist", {{"order_index", 0}}, "_id = ?", {"a"}));
        QCOMPARE(positive(), 1);

        // A count inside a transaction that then rolls back must not outlive it.
        const qint64 inside = test::runTask(db.run<qint64>([&](SqliteConnection& c) {
            // There is no commit, so the insert is rolled back when the lambda returns and the
            // transaction is destroyed. The count is taken before that and sees "b" (2) and "c"
            // (5).
            SqliteTransaction transaction(c);
            c.execute("INSERT INTO local_playlist (_id, order_index) VALUES ('c', 5)");
            return c.count(sql, {0});
        }));
        QCOMPARE(inside, 2);
        QCOMPARE(positive(), 1);

        Batch batch;
        batch.insert("local_playlist", {{"_id", "d"}, {"order_index", 7}});
        test::runTask(db.commit(batch));
        // "b" with 2 and "d" with 7; the rolled back "c" is not among them.
        QCOMPARE(positive(), 2);
        test::runTask(db.remove("local_playlist"));   // a delete of every row
        QCOMPARE(positive(), 0);
    }

    // One statement bound text after text, as a writer of many rows binds it: each row keeps the
    // text it was given, whatever was bound to the parameter before, and a null text is ''.
    void boundTextsReachTheirRows()
    {
        test::DbFixture f;
        // The long text comes right before the short one, so a leftover tail would show. The null
        // and the empty text follow texts that are not empty, so a stale value would show there
        // too.
        const QStringList texts{QStringLiteral("a much longer text than the next one, 雨天"), QStringLiteral("short"),
                                QString(), QString(""), QStringLiteral("\U0001F3B5"), QStringLiteral("x")};
        const SqlRows rows = test::runTask(f.db->run<SqlRows>([&](SqliteConnection& c) {
            // A temporary table is visible only to the connection that made it, so creating,
            // filling and reading it share one run() call. Column t has no declared type, so
            // SQLite stores what was bound without converting it.
            c.execute("CREATE TEMP TABLE bound (i INTEGER, t)");
            SqliteStatement& insert = c.cached("INSERT INTO bound (i, t) VALUES (?, ?)");
            for (int i = 0; i < texts.size(); ++i) {
                insert.clearBindings();
                insert.bindInt(1, i);
                insert.bindText(2, texts[i]);
                insert.run();
            }
            return c.query("SELECT t, typeof(t) AS kind FROM bound ORDER BY i");
        }));
        QCOMPARE(rows.size(), texts.size());
        for (int i = 0; i < texts.size(); ++i) {
            // Comparing the text alone would not tell NULL from '', since a null and an empty
            // QString compare equal. typeof would report "null" for a null binding.
            QCOMPARE(rows[i].value("kind").toString(), QStringLiteral("text"));
            QCOMPARE(rows[i].value("t").toString(), texts[i].isNull() ? QString("") : texts[i]);
        }
    }

    void emptyInListMatchesNothing()
    {
        QCOMPARE(sql::inList("_id", 0), QString("0"));
        QCOMPARE(sql::inList("_id", 3), QString("_id IN (?,?,?)"));
        test::DbFixture f;
        test::runTask(f.db->insert("local_playlist", {{"_id", "a"}, {"order_index", 1}}));
        QueryOptions none;
        // The condition is the constant 0, which is false for every row, and it has no
        // placeholder, so whereArgs stays empty.
        none.where = sql::inList("_id", 0);
        QCOMPARE(test::runTask(f.db->query("local_playlist", none)).size(), 0);
    }
};

// Creates a QCoreApplication without a GUI, which the timer and the event loop need.
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
