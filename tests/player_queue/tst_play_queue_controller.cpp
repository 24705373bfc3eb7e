/*
 * Checks the play queue controller through three results: the order and current position of its
 * queue, the events it posts, and the calls it makes on a recording back-end. A typical test
 * stores songs, starts a page queue, settles, empties the recorded events or calls, and then
 * performs the step it is about, so that the counts belong to that step. Announcing a song reads
 * the database and asks the hooks for cover, palette and lyric in asynchronous runs, which is why
 * settling comes before the checks. Decorations stands in for those hooks with predictable
 * answers.
 */
#include "base/app_events.h"
#include "base/event_bus.h"
#include "cache/cache_events.h"
#include "database/local_song_store.h"
#include "player/queue/library_item_changed_event.h"
#include "player/to_queue_item.h"
#include "settings/global_settings.h"

#include "support/queue_fixture.h"
#include "support/log_capture.h"

#include <QtTest>

#include <stdexcept>

using namespace velorin;
using namespace std::chrono_literals;

namespace {

// Item ids are "0" to "5", so an id in an expectation also tells the song's place in the original
// list.
QList<SongRow> sixSongs()
{
    QList<SongRow> rows;
    for (int i = 0; i < 6; ++i)
        rows << test::songRow(QString::number(i));
    return rows;
}

QStringList numbers(std::initializer_list<int> values)
{
    QStringList out;
    for (const int v : values)
        out << QString::number(v);
    return out;
}

// Covers and lyrics as the neighbours would give them, counting the requests.
struct Decorations {
    int coverRequests = 0;
    QStringList coverAlbums;
    int lyricSearches = 0;
    QString lyric;

    // The lambdas hold a pointer to this object, so it has to outlive the fixture that receives
    // them; the tests declare it first.
    PlayQueueController::Hooks hooks()
    {
        PlayQueueController::Hooks h;
        // The path is made from the album id, so album al1 gives /covers/al1.jpg and the expected
        // cover of a song can be read off its album.
        h.resolveCover = [this](CoverLookup lookup) -> QCoro::Task<std::optional<CoverResult>> {
            ++coverRequests;
            coverAlbums << lookup.album;
            co_return CoverResult{QStringLiteral("/covers/") + lookup.albumId + QStringLiteral(".jpg"),
                                  QUrl(QStringLiteral("http://127.0.0.1/cover"))};
        };
        // The palette is a text containing the cover path, which lets a test see that the palette
        // belongs to the right cover without an image on disk.
        h.lookOfCover = [](QString file) -> QCoro::Task<CoverLook> {
            co_return CoverLook{QVariant(file), QVariant(QStringLiteral("palette of ") + file)};
        };
        h.searchLyrics = [this](SongRow) -> QCoro::Task<QList<LyricsInfo>> {
            ++lyricSearches;
            LyricsInfo hit;
            hit.lyric = lyric;
            co_return QList<LyricsInfo>{hit};
        };
        h.networkUsable = [] { return true; };
        return h;
    }
};

} // namespace

class TestPlayQueueController : public QObject {
    Q_OBJECT

private slots:
    void startingAtSongThreeRotatesAndAnnounces()
    {
        test::QueueFixture f;
        const QList<SongRow> rows = sixSongs();
        test::storeSongs(rows);

        test::runTask(f.controller->playPlayQueue(test::pageQueue(test::itemsOf(rows), 3)));
        f.settle();

        // Starting at 3 rotates the items themselves: 0 to 5 becomes 3, 4, 5, 0, 1, 2 and the
        // current index becomes 0.
        QCOMPARE(test::idsOf(f.controller->queue()->items), numbers({3, 4, 5, 0, 1, 2}));
        QCOMPARE(f.controller->queue()->currentIndex, std::optional<int>(0));
        QCOMPARE(f.controller->queue()->position, 0);
        QCOMPARE(f.count(PlayerEventType::queue), 1);
        // One start announces the song twice; the cover test below shows what differs between the
        // two.
        QCOMPARE(f.count(PlayerEventType::audioInfo), 2);
        QCOMPARE(f.backend->calls, QStringList({"fadeOut", "play"}));
        QCOMPARE(f.controller->currentItem()->itemId, QString("3"));
        QCOMPARE(f.controller->lastAnnouncedItem()->itemId, QString("3"));

        // the same list at the same song only toggles playback
        f.takeEvents();
        f.backend->calls.clear();
        // The queue passed in has 0 to 5 at position 3 while the running one is rotated at
        // position 0, so the controller has to recognise the list by something other than equal
        // order and position.
        test::runTask(f.controller->playPlayQueue(test::pageQueue(test::itemsOf(rows), 3)));
        QCOMPARE(f.backend->calls, QStringList({"toggle"}));
        QCOMPARE(f.events.size(), 0);
        QCOMPARE(test::idsOf(f.controller->queue()->items), numbers({3, 4, 5, 0, 1, 2}));

        // the same list at another song starts over from that song
        test::runTask(f.controller->playPlayQueue(test::pageQueue(test::itemsOf(rows), 1)));
        f.settle();
        QCOMPARE(test::idsOf(f.controller->queue()->items), numbers({1, 2, 3, 4, 5, 0}));
        QCOMPARE(f.controller->queue()->effectiveIndices, QList<int>({0, 1, 2, 3, 4, 5}));
    }

    void playModes()
    {
        test::QueueFixture f;
        const QList<SongRow> rows = sixSongs();
        test::storeSongs(rows);
        test::runTask(f.controller->playPlayQueue(test::pageQueue(test::itemsOf(rows), 0)));
        // playAt moves the current position and leaves the items in place, so position 2 is song
        // "2" and inserting at 3 puts "x" right behind it.
        test::runTask(f.controller->playAt(2));
        // a song inserted after the current one before shuffling
        f.controller->insertIntoQueue(3, toQueueItem(test::songRow("x")));
        QCOMPARE(f.currentIds(), QStringList({"0", "1", "2", "x", "3", "4", "5"}));
        f.settle();
        f.takeEvents();

        test::LogCapture log;
        f.controller->changePlayMode(PlayMode::shuffle);
        f.settle();
        // The pointer is used again after the later mode changes, so the checks rely on the
        // controller changing its queue in place.
        const PlayQueue* q = f.controller->queue();
        // Shuffling puts the playing song first: its position goes from 2 to 0 and playback is not
        // moved to another song.
        QCOMPARE(q->currentIndex, std::optional<int>(0));
        QCOMPARE(f.controller->currentItem()->itemId, QString("2"));
        // The shuffled order is random, so a sorted copy is compared: seven songs must give 0 to 6
        // once each.
        QList<int> sorted = q->effectiveIndices;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(sorted, QList<int>({0, 1, 2, 3, 4, 5, 6}));
        QVERIFY(log.contains("切换播放模式：PlayMode.shuffle"));
        QCOMPARE(f.count(PlayerEventType::queue), 1);

        // the same mode again: no log, no new order, no announcement
        const QList<int> order = q->effectiveIndices;
        log.clear();
        f.takeEvents();
        f.controller->changePlayMode(PlayMode::shuffle);
        QCOMPARE(log.count("切换播放模式：", true), 0);
        QCOMPARE(f.events.size(), 0);
        QCOMPARE(q->effectiveIndices, order);

        // cycling: shuffle -> one -> all, back to the identity with the same song current
        f.controller->changePlayMode();
        QVERIFY(log.contains("切换播放模式：PlayMode.one"));
        f.controller->changePlayMode();
        QVERIFY(log.contains("切换播放模式：PlayMode.all"));
        f.settle();
        // Leaving shuffle restores the inserted "x" at its item position 3, and "2" is found at
        // position 2 again.
        QCOMPARE(q->effectiveIndices, QList<int>({0, 1, 2, 3, 4, 5, 6}));
        QCOMPARE(f.controller->currentItem()->itemId, QString("2"));
        QCOMPARE(*q->currentIndex, 2);
    }

    // The list has three songs, so position 2 is its end. Repeating one restarts with a seek and
    // no fade, moving on fades, and at the end the loop setting decides: without it the answer is
    // false, song "2" stays current and the back-end is paused at 0; with it position 2 is
    // followed by 0.
    void skipToNext_data()
    {
        QTest::addColumn<PlayMode>("mode");
        QTest::addColumn<bool>("loop");
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("one restarts the song") << PlayMode::one << false << 1 << true << "1" << QStringList{"seek:0", "play"};
        QTest::newRow("all moves on") << PlayMode::all << false << 1 << true << "2" << QStringList{"fadeOut"};
        QTest::newRow("end without loop pauses at 0") << PlayMode::all << false << 2 << false << "2" << QStringList{"seek:0", "pause"};
        QTest::newRow("end with loop wraps") << PlayMode::all << true << 2 << true << "0" << QStringList{"fadeOut"};
    }

    void skipToNext()
    {
        QFETCH(PlayMode, mode);
        QFETCH(bool, loop);
        QFETCH(int, start);
        QFETCH(bool, answer);
        test::QueueFixture f;
        // Set after the fixture is built, because its constructor resets the global settings and
        // would discard the value.
        GlobalSettings::instance().playMode.loopMode = loop;
        QList<SongRow> rows = sixSongs().mid(0, 3);
        test::storeSongs(rows);
        test::runTask(f.controller->playPlayQueue(test::pageQueue(test::itemsOf(rows), 0, mode)));
        test::runTask(f.controller->playAt(start));
        f.settle();
        // Starting the queue and going to the start position also call the back-end; those calls
        // are dropped before the skip.
        f.backend->calls.clear();

        QCOMPARE(test::runTask(f.controller->skipToNext()), answer);
        f.settle();
        QTEST(f.controller->currentItem()->itemId, "current");
        QTEST(f.backend->calls, "calls");
    }

    void skipToPrevious()
    {
        test::QueueFixture f;
        QList<SongRow> rows = sixSongs().mid(0, 3);
        test::storeSongs(rows);
        test::runTask(f.controller->playPlayQueue(test::pageQueue(test::itemsOf(rows), 0)));
        f.settle();
        f.backend->calls.clear();
        // A paused back-end makes the resuming part visible: besides the fade a play call is
        // expected, which the plain skip above does not make.
        f.backend->playing = false;

        // the previous song of the first is the last, loop setting or not
        test::runTask(f.controller->skipToPreviousAndResume());
        f.settle();
        QCOMPARE(f.controller->currentItem()->itemId, QString("2"));
        QCOMPARE(f.backend->calls, QStringList({"fadeOut", "play"}));
    }

    // Positions refer to the six songs 0 to 5. Removing the current "2" leaves 0, 1, 3, 4, 5, so
    // position 2 is now "3". Removing "5" at the end leaves no position 5, so play goes to 0.
    // Removing "1" before the current "3" shifts it from 3 to 2, and removing "4" behind it shifts
    // nothing.
    void removeFromQueue_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("expectedIndex");
        QTest::newRow("current: the next song plays") << 2 << 2 << "3" << 2;
        QTest::newRow("last and current: position 0") << 5 << 5 << "0" << 0;
        QTest::newRow("earlier song: same song") << 3 << 1 << "3" << 2;
        QTest::newRow("later song: same song") << 3 << 4 << "3" << 3;
    }

    void removeFromQueue()
    {
        QFETCH(int, current);
        QFETCH(int, removed);
        test::QueueFixture f;
        const QList<SongRow> rows = sixSongs();
        test::storeSongs(rows);
        test::runTask(f.controller->playPlayQueue(test::pageQueue(test::itemsOf(rows), 0)));
        test::runTask(f.controller->playAt(current));
        f.settle();
        f.takeEvents();

        test::runTask(f.controller->removeFromQueue(removed));
        f.settle();
        QCOMPARE(f.controller->queue()->items.size(), 5);
        QVERIFY(!f.currentIds().contains(QString::number(removed)));
        QTEST(f.controller->currentItem()->itemId, "expected");
        QTEST(*f.controller->queue()->currentIndex, "expectedIndex");
        QCOMPARE(f.count(PlayerEventType::queue), 1);
        // The last event names the current song in the rows where the song did not change, too.
        QCOMPARE(f.events.last().audioInfo->itemId, f.controller->currentItem()->itemId);
    }

    // -1 and 3 are the nearest invalid positions around the valid 0 to 2 of a list of three.
    void removeFromQueueChecksItsIndex_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("negative") << -1;
        QTest::newRow("past the end") << 3;
    }

    void removeFromQueueChecksItsIndex()
    {
        QFETCH(int, index);
        test::QueueFixture f;
        const QList<SongRow> rows = sixSongs().mid(0, 3);
        test::storeSongs(rows);
        test::runTask(f.controller->playPlayQueue(test::pageQueue(test::itemsOf(rows), 1)));
        f.settle();
        f.takeEvents();
        test::LogCapture log;

        test::runTask(f.controller->removeFromQueue(index));
        QCOMPARE(f.currentIds(), QStringList({"1", "2", "0"}));
        QCOMPARE(f.events.size(), 0);
        QVERIFY(log.contains("从播放队列移除歌曲失败，索引无效: " + QString::number(index)));

        // playAt with a bad position only logs
        test::runTask(f.controller->playAt(index));
        QVERIFY(log.contains("切换到指定索引：" + QString::number(index)));
        QCOMPARE(*f.controller->queue()->currentIndex, 0);
        QCOMPARE(f.events.size(), 0);
    }

    void songMissingFromDatabaseAnnouncesNothing()
    {
        test::QueueFixture f;
        const SongRow stored = test::songRow("1");
        test::storeSongs({stored});
        const SongRow missing = test::songRow("gone");
        test::runTask(f.controller->playPlayQueue(test::pageQueue(test::itemsOf({stored}), 0)));
        f.settle();
        f.takeEvents();
        test::LogCapture log;

        // The item enters the queue without a database row; the row is looked up when the song is
        // to be announced.
        f.controller->insertIntoQueue(1, toQueueItem(missing));
        test::runTask(f.controller->playSongById(missing.rowKey));
        f.settle();
        QVERIFY2(log.contains("数据库不存在此歌曲！id：" + missing.rowKey + "， title：Song gone"), qPrintable(log.dump()));
        QCOMPARE(f.count(PlayerEventType::audioInfo), 0);
        QCOMPARE(f.controller->queue()->items.size(), 2);

        test::runTask(f.controller->playSongById("nope"));
        QVERIFY(log.contains("歌曲不在播放队列中"));
    }

    void announcementsCarryCoverAndLyric()
    {
        Decorations deco;
        // One timed line with its translation in the brackets; parsing is expected to give two
        // entries, the second holding the translation.
        deco.lyric = "[00:01.00]la【la translated】";
        test::QueueFixture f(deco.hooks());
        QList<SongRow> rows = sixSongs().mid(0, 2);
        // The songs share an album by default. A second album gives the next song its own cover
        // path, so the two covers can be told apart.
        rows[1].albumId = "al2";
        rows[1].album = "Second";
        test::storeSongs(rows);

        test::runTask(f.controller->playPlayQueue(test::pageQueue(test::itemsOf(rows), 0)));
        f.settle();
        const QueueItem first = *f.controller->currentItem();
        QCOMPARE(first.coverFile, std::optional<QString>("/covers/al1.jpg"));
        QCOMPARE(first.palette.toString(), QString("palette of /covers/al1.jpg"));
        QCOMPARE(first.lyric, std::optional<QString>(deco.lyric));
        QVERIFY(first.lyricLines && first.lyricLines->size() == 2);
        QVERIFY(first.lyricLines->at(1).contains("la translated"));
        // the found lyric is kept as the song's saved lyric
        QCOMPARE(test::runTask(localSongById(rows[0].rowKey))->savedLyrics, std::optional<QString>(deco.lyric));
        // the next song's cover was asked for ahead
        QVERIFY(deco.coverAlbums.contains("Second"));

        // the next song is first announced with the previous cover, then with its own
        f.takeEvents();
        QVERIFY(test::runTask(f.controller->skipToNext()));
        f.settle();
        QCOMPARE(f.count(PlayerEventType::audioInfo), 2);
        QCOMPARE(f.events[0].audioInfo->coverFile, std::optional<QString>("/covers/al1.jpg"));
        QCOMPARE(f.events[1].audioInfo->coverFile, std::optional<QString>("/covers/al2.jpg"));
    }

    // The cache finishing the song while its lyric is searched: both the file and the lyric stay.
    void aFoundLyricKeepsWhatWasStoredDuringItsSearch()
    {
        Decorations deco;
        PlayQueueController::Hooks hooks = deco.hooks();
        const QList<SongRow> rows = sixSongs().mid(0, 1);
        // The search itself stores the cached file path, so the write falls between the
        // controller's request for a lyric and the saving of the answer. Saving a local row read
        // before the search would put back an empty path and lose the file.
        hooks.searchLyrics = [key = rows[0].rowKey](SongRow) -> QCoro::Task<QList<LyricsInfo>> {
            LocalSongRow cached;
            cached.id = key;
            cached.cachedFilePath = QStringLiteral("songs/0.mp3");
            co_await saveLocalSong(cached);
            LyricsInfo hit;
            hit.lyric = QStringLiteral("[00:01.00]found");
            co_return QList<LyricsInfo>{hit};
        };
        test::QueueFixture f(hooks);
        test::storeSongs(rows);

        test::runTask(f.controller->playPlayQueue(test::pageQueue(test::itemsOf(rows), 0)));
        f.settle();
        const std::optional<LocalSongRow> stored = test::runTask(localSongById(rows[0].rowKey));
        QVERIFY(stored);
        QCOMPARE(stored->savedLyrics, std::optional<QString>("[00:01.00]found"));
        QCOMPARE(stored->cachedFilePath, std::optional<QString>("songs/0.mp3"));
    }

    // A server whose lyric answer is unreadable still gives the song its cover and tint.
    void aFailedLyricKeepsTheCover()
    {
        Decorations deco;
        PlayQueueController::Hooks hooks = deco.hooks();
        hooks.searchLyrics = [](SongRow) -> QCoro::Task<QList<LyricsInfo>> {
            // The unreachable co_return makes the lambda a coroutine, so the exception is
            // delivered when the task is awaited. Without it the throw would come out of the call
            // itself, before a task exists.
            throw std::runtime_error("the reply is not a JSON object");
            co_return QList<LyricsInfo>{};
        };
        test::QueueFixture f(hooks);
        const QList<SongRow> rows = sixSongs().mid(0, 1);
        test::storeSongs(rows);
        test::runTask(f.controller->playPlayQueue(test::pageQueue(test::itemsOf(rows), 0)));
        f.settle();
        const QueueItem first = *f.controller->currentItem();
        QCOMPARE(first.coverFile, std::optional<QString>("/covers/al1.jpg"));
        QCOMPARE(first.palette.toString(), QString("palette of /covers/al1.jpg"));
        QVERIFY(!first.lyric || first.lyric->isEmpty());
    }

    // "done" in the offset panel stores the offset; the next play of the song starts with it.
    void storedLyricOffsetAppliesAtTheNextPlay()
    {
        test::QueueFixture f;
        const QList<SongRow> rows = sixSongs().mid(0, 2);
        test::storeSongs(rows);
        test::runTask(f.controller->playPlayQueue(test::pageQueue(test::itemsOf(rows), 0)));
        f.settle();
        QCOMPARE(f.controller->currentItem()->lyricOffset, 0);

        // The offset is written to the database and the queue item is left alone, so the -1000
        // seen after the skip must have been read from the stored row.
        test::runTask(updateLyricOffset(rows[1].rowKey, -1000));
        QVERIFY(test::runTask(f.controller->skipToNext()));
        f.settle();
        QCOMPARE(f.controller->currentItem()->id, rows[1].rowKey);
        QCOMPARE(f.controller->currentItem()->lyricOffset, -1000);
    }

    void changedRecordOfCurrentSongKeepsCover()
    {
        Decorations deco;
        test::QueueFixture f(deco.hooks());
        QList<SongRow> rows = sixSongs().mid(0, 2);
        test::storeSongs(rows);
        test::runTask(f.controller->playPlayQueue(test::pageQueue(test::itemsOf(rows), 0)));
        f.settle();
        const int requests = deco.coverRequests;
        f.takeEvents();

        SongRow starred = rows[0];
        starred.starred = QDateTime::currentDateTimeUtc();
        appEventBus().fire(LibraryItemChangedEvent{starred, {}, {}, {}});
        SongRow renamed = rows[1];
        renamed.title = "Renamed";
        appEventBus().fire(LibraryItemChangedEvent{renamed, {}, {}, {}});
        // Waits for the announcement, since the handlers need not have finished when fire()
        // returns. The second count after settling catches an announcement for the renamed song,
        // which is not current.
        QVERIFY(test::waitUntil([&] { return f.count(PlayerEventType::audioInfo) == 1; }));
        f.settle();

        const QueueItem current = *f.controller->currentItem();
        QVERIFY(current.starred);
        QCOMPARE(current.coverFile, std::optional<QString>("/covers/al1.jpg"));
        QCOMPARE(deco.coverRequests, requests);
        QCOMPARE(f.controller->queue()->items[1].title, QString("Renamed"));
        QCOMPARE(f.count(PlayerEventType::audioInfo), 1);
    }

    void cachedSongLyricIsKeptUnlessTimedOneExists()
    {
        test::QueueFixture f;
        QList<SongRow> rows = sixSongs().mid(0, 2);
        rows[1].lyric = "[00:02.00]already timed";
        test::storeSongs(rows);
        test::runTask(f.controller->playPlayQueue(test::pageQueue(test::itemsOf(rows), 0)));
        f.settle();
        f.takeEvents();

        // Nothing timed is set for song "0", so it takes the lyric from the tags. Song "1" already
        // has one in its library row, so its local row must stay without a saved lyric.
        appEventBus().fire(SongCachedEvent{rows[0].rowKey, "[00:03.00]from tags"});
        appEventBus().fire(SongCachedEvent{rows[1].rowKey, "[00:03.00]from tags"});
        QVERIFY(test::waitUntil([&] { return f.count(PlayerEventType::audioInfo) == 2; }));
        f.settle();
        QCOMPARE(test::runTask(localSongById(rows[0].rowKey))->savedLyrics, std::optional<QString>("[00:03.00]from tags"));
        QCOMPARE(test::runTask(localSongById(rows[1].rowKey))->savedLyrics, std::nullopt);
        QCOMPARE(f.controller->currentItem()->lyric, std::optional<QString>("[00:03.00]from tags"));
    }

    void resumingReloadsOnlyWithoutPalette_data()
    {
        QTest::addColumn<bool>("withCover");
        QTest::newRow("palette known: nothing") << true;
        QTest::newRow("no palette yet: reload") << false;
    }

    void resumingReloadsOnlyWithoutPalette()
    {
        QFETCH(bool, withCover);
        Decorations deco;
        // Without hooks nothing supplies a palette, so the second data row reaches the resume with
        // a song that still lacks one.
        test::QueueFixture f(withCover ? deco.hooks() : PlayQueueController::Hooks{});
        const QList<SongRow> rows = sixSongs().mid(0, 2);
        test::storeSongs(rows);
        test::runTask(f.controller->playPlayQueue(test::pageQueue(test::itemsOf(rows), 0)));
        f.settle();
        f.takeEvents();

        appEventBus().fire(AppLifecycleEvent{"AppLifecycleState.inactive"});
        appEventBus().fire(AppLifecycleEvent{"AppLifecycleState.resumed"});
        // No event is expected when the palette is known, so there is nothing to wait for;
        // draining the bus makes the count of 0 meaningful.
        appEventBus().drain();
        f.settle();
        QCOMPARE(f.count(PlayerEventType::audioInfo), withCover ? 0 : 2);
    }

    void clearQueueAnnouncesNothingCurrent()
    {
        test::QueueFixture f;
        const QList<SongRow> rows = sixSongs().mid(0, 2);
        test::storeSongs(rows);
        test::runTask(f.controller->playPlayQueue(test::pageQueue(test::itemsOf(rows), 0)));
        f.settle();
        f.takeEvents();
        f.backend->calls.clear();

        f.controller->clearQueue();
        QVERIFY(!f.controller->queue());
        // Two events tell listeners of the emptied state: one with no queue, then one with no
        // song.
        QCOMPARE(f.events.size(), 2);
        QVERIFY(!f.events[0].queue);
        QVERIFY(!f.events[1].audioInfo);
        QCOMPARE(f.backend->calls, QStringList());
        // without a queue a skip only resets the back-end
        QVERIFY(!test::runTask(f.controller->skipToNext()));
        // The same two calls as at the end of a list without looping, and the answer is false as
        // well.
        QCOMPARE(f.backend->calls, QStringList({"seek:0", "pause"}));
    }
};

QTEST_GUILESS_MAIN(TestPlayQueueController)
#include "tst_play_queue_controller.moc"
