#include "database/album_row.h"
#include "database/listed_rows.h"

#include "db_fixture.h"

#include <QSemaphore>
#include <QtTest>

using namespace velorin;

namespace {

SqlRow albumRow(const QString& server, const QString& section, const QString& id, const QString& syncId)
{
    Album album;
    album.serverType = "subsonic";
    album.serverId = server;
    album.sectionId = section;
    album.id = id;
    album.title = "Album " + id;
    album.createdTime = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
    return AlbumRow::fromServer(album, syncId).toRow();
}

// The stored row as text, its sync id left out.
QString storedText(test::DbFixture& f, const QString& rowKey)
{
    const SqlRows rows = test::runTask(f.db->rawQuery("SELECT * FROM album WHERE _id = ?", {rowKey}));
    if (rows.isEmpty())
        return "none";
    QStringList parts;
    for (auto it = rows.first().constBegin(); it != rows.first().constEnd(); ++it)
        if (it.key() != "sync_id")
            parts << it.key() + "=" + (it.value().isNull() ? "NULL" : it.value().toString());
    return parts.join('|');
}

QString syncIdOf(test::DbFixture& f, const QString& rowKey)
{
    return test::runTask(f.db->rawQuery("SELECT sync_id FROM album WHERE _id = ?", {rowKey})).value(0).value("sync_id").toString();
}

} // namespace

class TestListedRows : public QObject {
    Q_OBJECT

private slots:
    // One column of a held row as the server now lists it: a change of any kind is written, a
    // value SQLite stores the same (an integral real in a numeric column) leaves the row alone.
    void aListedRowIsWrittenOnlyWhenItChanged_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("listed");
        QTest::addColumn<bool>("written");
        QTest::newRow("same title") << "title" << QVariant("Morning") << QVariant("Morning") << false;
        QTest::newRow("title") << "title" << QVariant("Morning") << QVariant("morning") << true;
        QTest::newRow("accented title") << "title" << QVariant("Café") << QVariant("Cafe") << true;
        QTest::newRow("empty text, then none") << "album_artist" << QVariant("") << QVariant() << true;
        QTest::newRow("none, then empty text") << "album_artist" << QVariant() << QVariant("") << true;
        QTest::newRow("year") << "year" << QVariant(2001) << QVariant(2002) << true;
        QTest::newRow("rating, a whole real") << "rating" << QVariant(3) << QVariant(3.0) << false;
        QTest::newRow("rating, a fraction") << "rating" << QVariant(3.0) << QVariant(3.5) << true;
        QTest::newRow("rating gone") << "rating" << QVariant(0) << QVariant() << true;
        QTest::newRow("starred") << "starred" << QVariant() << QVariant("2024-05-06T07:08:09.000Z") << true;
        QTest::newRow("song count") << "song_count" << QVariant(12) << QVariant(13) << true;
    }
    void aListedRowIsWrittenOnlyWhenItChanged()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, listed);
        QFETCH(bool, written);
        test::DbFixture f;
        SqlRow row = albumRow("S1", "default", "a1", "old");
        row.insert(column, stored);
        test::runTask(f.db->insert("album", row));
        const QString key = row.value("_id").toString();

        ListedRows rows("album", "default", "S1");
        test::runTask(rows.begin());
        SqlRow next = albumRow("S1", "default", "a1", "new");
        next.insert(column, listed);
        test::runTask(rows.save({next}));
        QCOMPARE(test::runTask(rows.deleteNotListed()), 0);

        QCOMPARE(syncIdOf(f, key), written ? QString("new") : QString("old"));
        // What is stored is what was listed, compared as SQLite reads both back.
        test::DbFixture g;
        test::runTask(g.db->insert("album", next));
        QCOMPARE(storedText(f, key), storedText(g, key));
    }

    // A walk over a section: new rows come, changed ones are rewritten, a row listed twice
    // ends as listed last, the rows no page listed go, and other sections and servers stay.
    void theSectionEndsAsListed()
    {
        test::DbFixture f;
        for (const QString& id : {"a1", "a2", "a3"})
            test::runTask(f.db->insert("album", albumRow("S1", "default", id, "old")));
        test::runTask(f.db->insert("album", albumRow("S1", "other", "a3", "old")));
        test::runTask(f.db->insert("album", albumRow("S2", "default", "a3", "old")));

        ListedRows rows("album", "default", "S1");
        test::runTask(rows.begin());
        SqlRow changed = albumRow("S1", "default", "a2", "new");
        changed.insert("title", "Renamed");
        SqlRow twiceFirst = albumRow("S1", "default", "a4", "new");
        twiceFirst.insert("title", "First");
        SqlRow twiceLast = albumRow("S1", "default", "a4", "new");
        twiceLast.insert("title", "Last");
        test::runTask(rows.save({albumRow("S1", "default", "a1", "new"), changed, twiceFirst}));
        test::runTask(rows.save({twiceLast, albumRow("S1", "default", "a1", "new")}));
        QCOMPARE(test::runTask(rows.deleteNotListed()), 1);

        const SqlRows stored = test::runTask(f.db->rawQuery(
            "SELECT server_id || ':' || section_id || ':' || item_id || ':' || title || ':' || sync_id AS r FROM album ORDER BY r"));
        QStringList got;
        for (const SqlRow& row : stored)
            got << row.value("r").toString();
        QCOMPARE(got, (QStringList{"S1:default:a1:Album a1:old", "S1:default:a2:Renamed:new", "S1:default:a4:Last:new",
                                   "S1:other:a3:Album a3:old", "S2:default:a3:Album a3:old"}));

        // A second walk that lists nothing new writes nothing and deletes nothing.
        ListedRows again("album", "default", "S1");
        test::runTask(again.begin());
        test::runTask(again.save({albumRow("S1", "default", "a1", "third"), changed, twiceLast}));
        QCOMPARE(test::runTask(again.deleteNotListed()), 0);
        QCOMPARE(syncIdOf(f, albumRow("S1", "default", "a4", "").value("_id").toString()), QString("new"));
    }

    // A list is read and compared while the database's worker is busy with something else: only
    // the rows that changed wait for it, and they are all stored once the list ends.
    void aListIsComparedWhileTheDatabaseIsBusy()
    {
        test::DbFixture f;
        for (const QString& id : {"a1", "a2", "a3"})
            test::runTask(f.db->insert("album", albumRow("S1", "default", id, "old")));
        const auto release = std::make_shared<QSemaphore>();
        QCoro::Task<> busy = f.db->run<void>([release](SqliteConnection&) { release->tryAcquire(1, 10000); });

        ListedRows rows("album", "default", "S1");
        test::runTask(rows.begin(), 5000);
        SqlRow changed = albumRow("S1", "default", "a2", "new");
        changed.insert("title", "Renamed");
        test::runTask(rows.save({albumRow("S1", "default", "a1", "new"), changed, albumRow("S1", "default", "a4", "new")}), 5000);
        release->release();
        test::runTask(std::move(busy));

        // Cut off here, the pages read are kept; the end of the list then deletes what it missed.
        test::runTask(rows.flush());
        QVERIFY(storedText(f, changed.value("_id").toString()).contains("title=Renamed"));
        QCOMPARE(syncIdOf(f, albumRow("S1", "default", "a4", "").value("_id").toString()), QString("new"));
        QCOMPARE(syncIdOf(f, albumRow("S1", "default", "a1", "").value("_id").toString()), QString("old"));
        QCOMPARE(test::runTask(rows.deleteNotListed()), 1);
        QCOMPARE(storedText(f, albumRow("S1", "default", "a3", "").value("_id").toString()), QString("none"));
    }
};

QTEST_GUILESS_MAIN(TestListedRows)
#include "tst_listed_rows.moc"
