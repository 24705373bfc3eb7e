/*
 * Checks how the play queue is written to storage and read back. A test stores song rows, starts a
 * queue through the controller, sets position and duration on the fake back end and then saves,
 * either directly or by reporting a pause. The results are read from three places: the JSON record
 * under last_playlist, the order column of the song rows, and the progress kept for long songs.
 * Settings and the event bus are process-wide, so the tests share them and depend on the fixture
 * being made first.
 */
#include "base/app_events.h"
#include "base/event_bus.h"
#include "database/local_song_store.h"
#include "player/queue/long_audio_progress_watcher.h"
#include "player/queue/queue_persistence.h"
#include "settings/global_settings.h"
#include "settings/preference_store.h"

#include "support/queue_fixture.h"
#include "support/log_capture.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace velorin;
using namespace std::chrono_literals;

namespace {

// Song i gets the number i as its id, so a position in the list and the expected order in a queue
// can be compared directly.
QList<SongRow> songs(int n, qint64 durationSeconds = 200)
{
    QList<SongRow> rows;
    rows.reserve(n);
    for (int i = 0; i < n; ++i)
        rows << test::songRow(QString::number(i), durationSeconds);
    return rows;
}

// Gives nullopt only when the preference is absent. Text that is not valid JSON comes back as an
// empty object, so a bare check for presence does not prove that the record is well formed.
std::optional<QJsonObject> storedQueue()
{
    const auto text = PreferenceStore::instance().text("last_playlist");
    if (!text)
        return std::nullopt;
    return QJsonDocument::fromJson(text->toUtf8()).object();
}

// Loads the whole row, changes one field and saves it again, so the other columns keep their
// values. The song must be stored beforehand, because the result of the lookup is unwrapped
// without a check.
void setProgress(const QString& songKey, std::optional<qint64> seconds)
{
    LocalSongRow row = test::runTask(localSongById(songKey)).value();
    row.lastPlayProgress = seconds;
    test::runTask(saveLocalSong(row));
}

std::optional<qint64> progressOf(const QString& songKey)
{
    return test::runTask(localSongById(songKey)).value().lastPlayProgress;
}

// Counts list change events from its construction on. The subscription is declared last and so is
// destroyed first, while the context and the counter it uses still exist.
struct ListChanges {
    QObject context;
    int count = 0;
    Subscription sub = appEventBus().on<SongListChangedEvent>(&context, [this](const SongListChangedEvent&) { ++count; });
};

} // namespace

class TestQueuePersistence : public QObject {
    Q_OBJECT

private slots:
    void savedQueueRecordAndOrder()
    {
        test::QueueFixture f;
        const QList<SongRow> rows = songs(5);
        test::storeSongs(rows);
        // two songs of an older queue keep an order until the next save
        test::runTask(writeQueueOrder({rows[3].rowKey, rows[4].rowKey}));
        test::runTask(f.controller->playPlayQueue(test::pageQueue(test::itemsOf(rows.mid(0, 3)), 0)));
        test::runTask(f.controller->playAt(1));
        f.settle();
        // 95 s has to turn up as 95000 ms in the record and as 0:01:35 in the log.
        f.backend->positionValue = 95s;
        f.backend->durationValue = 200s;
        test::LogCapture log;

        test::runTask(f.controller->persistence().savePlayQueue());

        const QJsonObject expected = QJsonDocument::fromJson(R"({
            "id": "album=al1", "effectiveIndices": [0, 1, 2], "currentIndex": 1, "position": 95000,
            "playMode": 0,
            "pageInfo": {"type": "album", "pageTitle": "Album", "pageSubTitle": "", "id": "al1", "isSmartPlaylist": "false"}
        })").object();
        QCOMPARE(storedQueue(), std::optional<QJsonObject>(expected));
        QCOMPARE(GlobalSettings::instance().lastPlaylist, std::optional<QJsonObject>(expected));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(f.queueOrder(rows[i].rowKey), std::optional<qint64>(i));
        // Songs 3 and 4 are not in the saved queue, so the save must clear their old order;
        // otherwise a restore by order would mix two queues.
        QCOMPARE(f.queueOrder(rows[3].rowKey), std::nullopt);
        QCOMPARE(f.queueOrder(rows[4].rowKey), std::nullopt);
        QVERIFY2(log.contains("保存播放进度0:01:35.000000"), qPrintable(log.dump()));

        // Clearing has to remove both the stored text and the copy held in the global settings.
        clearSavedPlayQueue();
        QVERIFY(!PreferenceStore::instance().contains("last_playlist"));
        QVERIFY(!GlobalSettings::instance().lastPlaylist);
    }

    void orderOnlyForQueuesUpTo2000Songs_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("ordered");
        // The limit is inclusive: 2000 songs are still numbered 0 to 1999, while one more song
        // leaves no row with an order.
        QTest::newRow("2000 keep their order") << 2000 << true;
        QTest::newRow("2001 clear every order") << 2001 << false;
    }

    void orderOnlyForQueuesUpTo2000Songs()
    {
        QFETCH(int, size);
        QFETCH(bool, ordered);
        test::QueueFixture f;
        const QList<SongRow> rows = songs(size);
        test::storeSongs(rows);
        // Gives two songs an order in advance, so the 2001 case can tell clearing the old orders
        // from merely writing no new ones.
        test::runTask(writeQueueOrder({rows[0].rowKey, rows[1].rowKey}));
        test::runTask(f.controller->playPlayQueue(test::pageQueue(test::itemsOf(rows), 0)));
        f.settle();

        test::runTask(f.controller->persistence().savePlayQueue(), 30000);

        const SqlRows orders = test::runTask(f.db->rawQuery(
            "SELECT count(*) AS n, min(last_queue_order) AS lo, max(last_queue_order) AS hi FROM local_song"
            " WHERE last_queue_order IS NOT NULL"));
        QCOMPARE(orders.first().value("n").toInt(), ordered ? size : 0);
        if (ordered) {
            QCOMPARE(orders.first().value("hi").toInt(), size - 1);
            QCOMPARE(f.queueOrder(rows[1234].rowKey), std::optional<qint64>(1234));
        }
        // The size limit touches only the order column; the JSON record is written in both cases.
        QVERIFY(storedQueue());
    }

    void longAudioProgress_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("position");   // seconds
        // The value -1 stands for null, as the int column cannot hold an empty optional.
        QTest::addColumn<int>("before");     // kept progress before the save, -1 for none
        QTest::addColumn<int>("after");
        QTest::addColumn<QString>("logText");
        // 12:05 is 12 * 60 + 5 = 725 s, well inside a song of 2400 s, so it is kept and logged.
        QTest::newRow("40 min left at 12:05 keeps 725") << 40 << 725 << -1 << 725 << "保存长音频播放进度：725";
        // 39:30 is 2370 s, which leaves 30 s of 2400, so the song counts as finished and the
        // earlier 725 is removed.
        QTest::newRow("40 min left at 39:30 drops it") << 40 << 2370 << 725 << -1 << "丢弃长音频播放进度";
        // So early in the song the save neither stores 8 nor drops the old value: 725 stays, with
        // no event and no log line.
        QTest::newRow("40 min left at 8 s keeps nothing") << 40 << 8 << 725 << 725 << "";
        QTest::newRow("6 min song never keeps") << 6 << 200 << -1 << -1 << "";
        // The save needs more than 7 minutes, while the restore tested further down accepts
        // exactly 7, so the two limits must not be merged into one.
        QTest::newRow("exactly 7 min is not long for the save") << 7 << 100 << -1 << -1 << "";
    }

    void longAudioProgress()
    {
        QFETCH(int, minutes);
        QFETCH(int, position);
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(QString, logText);
        test::QueueFixture f;
        GlobalSettings::instance().player.saveLongAudioProgress = true;
        const QList<SongRow> rows = songs(2, minutes * 60);
        test::storeSongs(rows);
        if (before >= 0)
            setProgress(rows[0].rowKey, before);
        test::runTask(f.controller->playPlayQueue(test::pageQueue(test::itemsOf(rows), 0)));
        f.settle();
        f.backend->positionValue = std::chrono::seconds(position);
        f.backend->durationValue = std::chrono::minutes(minutes);
        // Made only after the queue has settled, so that changes from starting playback are not
        // counted as changes from the save.
        ListChanges changes;
        test::LogCapture log;

        test::runTask(f.controller->persistence().savePlayQueue());
        // Delivers the events the save has put on the bus; the count would be read too early
        // without it.
        appEventBus().drain();

        QCOMPARE(progressOf(rows[0].rowKey), after >= 0 ? std::optional<qint64>(after) : std::nullopt);
        // A list change is announced only when the kept progress was stored or dropped, which are
        // the same cases that write a log line.
        QCOMPARE(changes.count, logText.isEmpty() ? 0 : 1);
        if (!logText.isEmpty())
            QVERIFY2(log.contains(logText), qPrintable(log.dump()));

        // leaving the song applies the same rule
        if (after == 725) {
            // Puts the 40 minute song at 2400 - 30 = 2370 s, so that skipping away drops the 725
            // which the save had kept.
            f.backend->positionValue = std::chrono::seconds(minutes * 60 - 30);
            QVERIFY(test::runTask(f.controller->skipToNext()));
            f.settle();
            QCOMPARE(progressOf(rows[0].rowKey), std::nullopt);
        }
    }

    void watcherRestoresLongAudioProgress_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("kept");
        QTest::addColumn<int>("playedSeconds");
        QTest::addColumn<bool>("seeks");
        QTest::newRow("40 min song seeks to 725 s") << 40 << 725 << 0 << true;
        QTest::newRow("already 10 s in: no seek") << 40 << 725 << 10 << false;
        QTest::newRow("exactly 7 min counts for the restore") << 7 << 100 << 3 << true;
        QTest::newRow("6 min song is not restored") << 6 << 100 << 0 << false;
    }

    void watcherRestoresLongAudioProgress()
    {
        QFETCH(int, minutes);
        QFETCH(int, kept);
        QFETCH(int, playedSeconds);
        QFETCH(bool, seeks);
        test::QueueFixture f;
        GlobalSettings::instance().player.saveLongAudioProgress = true;
        int saves = 0;
        // The watcher does not save by itself here; it calls the function it is given, and the
        // test counts those calls.
        LongAudioProgressWatcher watcher(f.service, [&saves] { ++saves; });
        const QList<SongRow> rows = songs(2, minutes * 60);
        test::storeSongs(rows);
        setProgress(rows[0].rowKey, kept);

        test::runTask(f.controller->playPlayQueue(test::pageQueue(test::itemsOf(rows), 0)));
        f.settle();
        // The kept progress is loaded asynchronously and has to be there before the duration is
        // reported, or no seek could follow. The 6 minute case is left out because no progress is
        // expected to become pending.
        if (minutes >= 7)
            QVERIFY(test::waitUntil([&] { return watcher.pendingProgress() == kept; }));
        // Forgets the calls made while starting the queue, so a seek found below comes from the
        // duration report.
        f.backend->calls.clear();
        f.backend->positionValue = std::chrono::seconds(playedSeconds);
        f.backend->report(PlayerEvent::ofDuration(std::chrono::minutes(minutes)));
        test::processEvents();
        // Kept progress is in seconds and the seek in milliseconds: 725 becomes seek:725000.
        QCOMPARE(f.backend->calls.contains(QString("seek:%1").arg(kept * 1000)), seeks);

        // every 30 s of playback asks for a save
        for (const auto at : {29500ms, 30000ms, 30900ms, 31000ms, 60000ms})
            f.backend->report(PlayerEvent::ofPosition({at, 0ms, std::chrono::minutes(minutes)}));
        // Three of the five positions count. That fits a test on whole seconds divisible by 30:
        // 30000, 30900 and 60000 ms pass, while 29500 and 31000 do not. Two reports within second
        // 30 therefore ask twice.
        QCOMPARE(saves, 3);
    }

    void pauseSavesAboutOneSecondLater()
    {
        test::QueueFixture f;
        const QList<SongRow> rows = songs(3);
        test::storeSongs(rows);
        test::runTask(f.controller->playPlayQueue(test::pageQueue(test::itemsOf(rows), 1)));
        f.settle();
        // Starting a queue writes no record yet, so the one that appears later is due to the
        // pause.
        QVERIFY(!storedQueue());
        f.backend->positionValue = 42s;
        f.backend->durationValue = 200s;

        QElapsedTimer clock;
        clock.start();
        f.backend->report(PlayerEvent::ofPlaying(false));
        test::processEvents(600);
        // On a slow machine the 600 ms of event handling can take longer, and the save may then
        // rightly have happened, so the check is made only while there is time to spare.
        if (clock.elapsed() < 900)
            QVERIFY(!storedQueue());
        QVERIFY(test::waitUntil([] { return storedQueue().has_value(); }, 3000));
        // Leaves 50 ms below the full second for a timer that fires slightly early.
        QVERIFY(clock.elapsed() >= 950);
        QCOMPARE(storedQueue()->value("position").toInteger(), 42000);
    }

    void withoutBackEndTheQueueIsStillSaved()
    {
        test::QueueFixture f({}, false);
        const QList<SongRow> rows = songs(3);
        test::storeSongs(rows);
        test::runTask(f.controller->playPlayQueue(test::pageQueue(test::itemsOf(rows), 2)));
        f.settle();
        // With no player to ask, the position in the queue itself is what ends up in the record.
        f.controller->mutableQueue()->position = 5000;

        test::runTask(f.controller->persistence().saveQueueNow());
        QCOMPARE(storedQueue()->value("position").toInteger(), 5000);
        // The queue was started at index 2 and that song gets order 0, so the column holds the
        // play order and not the place in the page.
        QCOMPARE(f.queueOrder(rows[2].rowKey), std::optional<qint64>(0));
    }

    void savedQueueIsRestored()
    {
        test::QueueFixture f;
        const QList<SongRow> rows = songs(5);
        test::storeSongs(rows);
        test::runTask(f.controller->playPlayQueue(test::pageQueue(test::itemsOf(rows), 2, PlayMode::shuffle)));
        test::runTask(f.controller->playAt(3));
        f.settle();
        f.backend->positionValue = 95s;
        f.backend->durationValue = 200s;
        test::runTask(f.controller->persistence().savePlayQueue());
        // Taken as a copy because a shuffled order cannot be written down in advance; the restored
        // queue is compared with it.
        const PlayQueue saved = *f.controller->queue();

        // A new controller knows nothing of the running queue, so what it shows has to come from
        // the saved state.
        PlayQueueController fresh;
        test::LogCapture log;
        QVERIFY(test::runTask(fresh.restoreSavedQueue()));
        // The restore can finish before its announcements do, and lastAnnouncedItem is checked
        // below.
        test::waitUntil([&] { return fresh.runningAnnouncements() == 0; });
        QCOMPARE(test::idsOf(fresh.queue()->orderedItems()), test::idsOf(saved.orderedItems()));
        QCOMPARE(fresh.currentItem()->id, saved.currentItem()->id);
        QCOMPARE(fresh.queue()->position, 95000);
        QCOMPARE(fresh.queue()->playMode, PlayMode::shuffle);
        QVERIFY(log.contains("上次播放队列歌曲数量：5"));
        QVERIFY(log.contains("播放列表恢复完成"));
        QCOMPARE(fresh.lastAnnouncedItem()->id, saved.currentItem()->id);

        // a song gone from the database: 4 rows against 5 play-order entries restore nothing
        test::runTask(f.db->execute("DELETE FROM song WHERE _id = ?", {rows[4].rowKey}));
        PlayQueueController other;
        QVERIFY(!test::runTask(other.restoreSavedQueue()));
        // A restore that fails must leave no half-filled queue behind.
        QVERIFY(!other.queue());
        QVERIFY(log.contains("上次播放队列歌曲数量：4"));
    }
};

QTEST_GUILESS_MAIN(TestQueuePersistence)
#include "tst_queue_persistence.moc"
