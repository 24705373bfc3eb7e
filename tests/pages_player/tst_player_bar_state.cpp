/*
 * Tests the state objects behind the player bar: the bar itself, the queue list and the playback
 * options. Playing starts a real queue over a fake backend, and tests then send the reports a
 * player would send and compare the texts, signals and backend calls that follow. Bus events take
 * effect when the bus is drained, so tests drain it before they check. Global settings and stored
 * preferences are shared by the whole program, which is why some tests restore a setting or
 * compare with its value from before.
 */
#include "base/app_events.h"
#include "base/event_bus.h"
#include "model/app_localizations.h"
#include "pages/player_bar/play_queue_list.h"
#include "pages/player_bar/playback_options.h"
#include "pages/player_bar/player_bar_state.h"
#include "player/transcoding_state_event.h"
#include "settings/global_settings.h"
#include "settings/preference_store.h"

#include "support/log_capture.h"
#include "support/queue_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

using namespace velorin;
using namespace std::chrono_literals;

namespace {

// Row ids count up from "0" in the order of the durations, which are in seconds: songs({200, 200})
// gives songs "0" and "1" of 3:20 each.
QList<SongRow> songs(std::initializer_list<qint64> durations)
{
    QList<SongRow> rows;
    int i = 0;
    for (const qint64 d : durations)
        rows << test::songRow(QString::number(i++), d);
    return rows;
}

// A queue of these songs playing from `current`, with the bar's state over it.
struct Playing {
    // The state is a member and so exists before this body runs: it has to pick up the queue from
    // change notices, not from its construction.
    explicit Playing(std::initializer_list<qint64> durations, int current = 0)
    {
        rows = songs(durations);
        test::storeSongs(rows);
        test::runTask(f.controller->playPlayQueue(test::pageQueue(test::itemsOf(rows), current)));
        f.settle();
        // Starting the queue makes backend calls of its own; clearing them lets a test compare the
        // whole call list with what it did itself.
        f.backend->calls.clear();
        // as libmpv reports a started song
        f.backend->playing = true;
        f.backend->report(PlayerEvent::ofPlaying(true));
    }
    // Takes position, duration, buffered, but the event wants the buffered part second. The
    // backend's position is set too, so code that asks the player directly agrees with the report.
    void progress(qint64 positionMs, qint64 durationMs, qint64 bufferedMs = 0)
    {
        f.backend->positionValue = std::chrono::milliseconds(positionMs);
        f.backend->report(PlayerEvent::ofPosition({std::chrono::milliseconds(positionMs),
                                                   std::chrono::milliseconds(bufferedMs),
                                                   std::chrono::milliseconds(durationMs)}));
    }
    test::QueueFixture f;
    QList<SongRow> rows;
    // Last member, so it is destroyed before the fixture whose service it refers to.
    PlayerBarState state{f.service, appEventBus()};
};

// Reads the settings back from the store and not from memory, so a test sees what was really
// saved. With nothing stored it returns an empty object.
QJsonObject storedPlayerSettings()
{
    return QJsonDocument::fromJson(PreferenceStore::instance().text("player_settings").value_or("{}").toUtf8()).object();
}

} // namespace

// Several tests write into the global player settings. The volume test, for one, leaves the volume
// at 0, so a later test must not count on the default.
class TestPlayerBarState : public QObject {
    Q_OBJECT

private slots:
    void longAudioPicksRewindAndForward_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<bool>("longAudio");
        // The limit is inclusive: 420 seconds is already long audio, 419 is not.
        QTest::newRow("7:00") << qint64(420) << true;
        QTest::newRow("6:59") << qint64(419) << false;
    }

    void longAudioPicksRewindAndForward()
    {
        QFETCH(qint64, seconds);
        QFETCH(bool, longAudio);
        Playing p({seconds});
        QCOMPARE(p.state.longAudio(), longAudio);
        QCOMPARE(p.state.title(), p.rows[0].title);
    }

    // Views redraw with the time line, once a second, not on every libmpv report.
    void progressPassesOnlyWholeSeconds()
    {
        Playing p({200});
        QSignalSpy progress(&p.state, &PlayerBarState::progressChanged);
        QSignalSpy line(&p.state, &PlayerBarState::timeLineChanged);
        for (int ms = 1000; ms < 2000; ms += 50)
            p.progress(ms, 200000);
        // The loop sends 20 reports from 1000 to 1950 ms, all within second 1, so one signal is
        // all that may pass.
        QCOMPARE(progress.size(), 1);
        QCOMPARE(line.size(), 1);
        QCOMPARE(p.state.timeLine(), QString("00:01 / 03:20 "));
        // The buffered part's seconds fall between the position's: it moves with the next one.
        for (int ms = 2000; ms < 3000; ms += 50)
            p.progress(ms, 200000, 30500 + ms);
        // The buffered value runs from 32500 to 33450 and enters second 33 midway, yet that gives
        // no signal of its own. The only new one is for the position reaching second 2.
        QCOMPARE(progress.size(), 2);
        // The position enters second 3, and the same signal brings the new buffered value along.
        p.progress(3000, 200000, 33600);
        QCOMPARE(progress.size(), 3);
        QCOMPARE(p.state.bufferedMs(), 33600.0);
        p.progress(120000, 200000);   // a seek shows at once
        QCOMPARE(p.state.positionText(), QString("02:00"));
        // One change for each second shown so far: 1, 2, 3 and then 120 after the seek.
        QCOMPARE(line.size(), 4);

        // Paused, the exact place passes: it is where the queue is saved and restored.
        p.f.backend->playing = false;
        p.f.backend->report(PlayerEvent::ofPlaying(false));
        QVERIFY(!p.state.playing());
        p.progress(120730, 200000);
        // While playing, this report would be held back, as second 120 is already shown. Paused,
        // the 730 ms get through, but the text stays 02:00 and so the line does not change.
        QCOMPARE(p.state.positionMs(), 120730.0);
        QCOMPARE(line.size(), 4);
    }

    void statusPrefersTranscodingOverTheTimer()
    {
        Playing p({200});
        p.progress(6005000, 7200000);
        // Minutes are not carried into hours: 6005 seconds are 100 minutes and 5 seconds. The
        // space at the end is where the status follows when there is one.
        QCOMPARE(p.state.timeLine(), QString("100:05 / 120:00 "));

        p.f.service.sleepTimer().start(30min);
        // read in the same millisecond, exactly 30:00 would be left
        QTest::qWait(5);
        appEventBus().drain();
        QCOMPARE(p.state.statusText(), QString("Remaining 29 minutes"));   // 29:59 left
        QCOMPARE(p.state.timeLine(), QString("100:05 / 120:00 (Remaining 29 minutes)"));

        appEventBus().fire(TranscodingStateEvent{true});
        appEventBus().drain();
        // The sleep timer is still running here, so this shows that transcoding takes its place in
        // the line.
        QCOMPARE(p.state.timeLine(), QString("100:05 / 120:00 (Transcoding...)"));

        appEventBus().fire(TranscodingStateEvent{false});
        // Both reasons for a status end before one drain; afterwards the line must be back to the
        // bare times.
        p.f.service.sleepTimer().cancel();
        appEventBus().drain();
        QCOMPARE(p.state.timeLine(), QString("100:05 / 120:00 "));
    }

    void rewindAndForwardSeek()
    {
        Playing p({600});
        p.progress(10000, 600000);
        p.state.seekBack();
        p.progress(590000, 600000);
        // The progress helper sets only the backend's position. The forward seek needs the length
        // as well, to stop at the end.
        p.f.backend->durationValue = 600s;
        p.state.seekForward();
        // Back from 10 s asks for 0 and forward from 590 s asks for 600 s, so neither request
        // leaves the song.
        QCOMPARE(p.f.backend->calls, QStringList({"seek:0", "seek:600000"}));
    }

    void albumLinkOpensTheAlbumList()
    {
        Playing p({200});
        // The query holds what the album page needs to open: the kind of list, its titles and the
        // album id, all compared here as text.
        const QVariantMap query = p.state.currentAlbumQuery();
        QCOMPARE(query.value("type").toString(), QString("album"));
        QCOMPARE(query.value("pageTitle").toString(), p.rows[0].album);
        QCOMPARE(query.value("pageSubTitle").toString(), QString("year: Unknown"));   // no year: 1970
        QCOMPARE(query.value("id").toString(), p.rows[0].albumId);
        QCOMPARE(query.value("isSmartPlaylist").toString(), QString("false"));
    }

    void transportWithoutAPlayerDoesNothing()
    {
        // No song is queued here, so each control must cope with having neither a current item nor
        // a player to pass the call to.
        test::QueueFixture f({}, false);
        PlayerBarState state(f.service, appEventBus());
        state.togglePlayPause();
        state.seekBack();
        state.seekTo(5000);
        state.changePlayMode();
        QVERIFY(!state.hasItem());
        QVERIFY(state.currentAlbumQuery().isEmpty());
        // Still the default, although changePlayMode() was called above.
        QCOMPARE(state.playMode(), int(PlayMode::all));
        QCOMPARE(state.queueCount(), 0);
        QVERIFY(!state.hasPrevious());
        QVERIFY(!state.hasNext());
    }

    void volumeIsStoredLoggedAndAnnounced()
    {
        Playing p({200});
        test::LogCapture logs;
        int announced = 0;
        // The event is the announcement other parts listen for; the count shows that one change is
        // announced once.
        Subscription s = appEventBus().on<VolumeChangedEvent>(&p.state, [&](const VolumeChangedEvent&) { ++announced; });
        p.state.setVolume(0.25);
        appEventBus().drain();
        QCOMPARE(announced, 1);
        // The log line is matched word for word, so changing the message in the code means
        // changing it here.
        QVERIFY(logs.contains("音量调整为：0.25"));
        QCOMPARE(storedPlayerSettings().value("volume").toDouble(), 0.25);

        // Writes the field directly, which announces nothing, to start close to the limit. A step
        // up from 0.95 must stop at 1.0, and a step down from 0.05 at 0.0.
        GlobalSettings::instance().player.volume = 0.95;
        p.state.stepVolume(2);
        QCOMPARE(GlobalSettings::instance().player.volume, 1.0);
        GlobalSettings::instance().player.volume = 0.05;
        p.state.stepVolume(0);
        QCOMPARE(GlobalSettings::instance().player.volume, 0.0);
        appEventBus().drain();
        // One from setVolume and one from each step; a step cut short by the limit is still
        // announced.
        QCOMPARE(announced, 3);
    }

    void lyricLineForms()
    {
        Playing p({200});
        CurrentLyricLine line;
        line.index = 3;
        line.previous = "before";
        line.text = "now";
        line.next = "after";
        p.f.service.post(PlayerEvent::ofLyricLine(line));
        QVERIFY(p.state.hasLyricLine());
        QVERIFY(p.state.lyricFirstEmphasised());
        QCOMPARE(p.state.lyricFirst(), QString("now"));
        // Without a translation the second row shows the line that comes next.
        QCOMPARE(p.state.lyricSecond(), QString("after"));

        line.translation = "现在";
        p.f.service.post(PlayerEvent::ofLyricLine(line));
        // A translation takes the second row even though a next line is still set.
        QCOMPARE(p.state.lyricSecond(), QString("现在"));

        line.translation.reset();
        line.next.reset();   // the last line: the previous one above the current one
        p.f.service.post(PlayerEvent::ofLyricLine(line));
        // The current line has moved to the second row, so the emphasis must leave the first.
        QVERIFY(!p.state.lyricFirstEmphasised());
        QCOMPARE(p.state.lyricFirst(), QString("before"));
        QCOMPARE(p.state.lyricSecond(), QString("now"));

        GlobalSettings::instance().personalization.showTitleInControlBar = true;
        // The title setting wins over the lyric in the second row. It is read when asked, as no
        // event is sent between the change and this check.
        QCOMPARE(p.state.lyricSecond(), p.rows[0].title + " - A");
        // The setting is global and would otherwise change the second row in later tests.
        GlobalSettings::instance().personalization.showTitleInControlBar = false;
    }

    // A server switch empties the queue while the player stays on the old song's place: the bar
    // shows neither that song's lyric line nor its time, also after a late report of the
    // paused player, and a bar made afterwards starts without them too.
    void anEmptiedQueueTakesItsLyricAndTimeAlong()
    {
        Playing p({200});
        p.progress(61000, 200000);
        CurrentLyricLine line;
        line.index = 2;
        line.text = "now";
        line.next = "after";
        p.f.service.post(PlayerEvent::ofLyricLine(line));
        QVERIFY(p.state.hasLyricLine());
        QCOMPARE(p.state.timeLine(), QString("01:01 / 03:20 "));

        // Clearing is not finished when the call returns, so the test waits until the state has
        // lost its item.
        p.f.controller->clearQueue();
        QVERIFY(test::waitUntil([&] { return !p.state.hasItem(); }));
        QVERIFY(!p.state.hasLyricLine());
        QCOMPARE(p.state.timeLine(), QString("00:00 / 00:00 "));
        p.f.backend->playing = false;
        p.f.backend->report(PlayerEvent::ofPlaying(false));
        // A report from the old song's place arrives with no item in the queue; the bar must
        // ignore it and not bring 01:01 back.
        p.progress(61500, 200000);
        QCOMPARE(p.state.timeLine(), QString("00:00 / 00:00 "));

        // The backend still stands at 61500 ms, so a new state that only asked the player for its
        // position would show the old time.
        PlayerBarState later{p.f.service, appEventBus()};
        QCOMPARE(later.timeLine(), QString("00:00 / 00:00 "));
        QVERIFY(!later.hasLyricLine());
    }

    void queueScrollOffset_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<double>("offset");
        // 100 rows of 50 px, 10 of them fit
        QTest::newRow("near the start: at the top") << 2 << 100.0;
        // Row 95 cannot stand at the top, as 95 * 50 = 4750 is past the largest offset, 100 * 50 -
        // 500 = 4500. It goes to the bottom instead: rows 86 to 95 fill the view, which gives 86 *
        // 50 = 4300.
        QTest::newRow("near the end: on the last visible row") << 95 << 86 * 50.0;
        // Here the bottom rule gives the largest possible offset: rows 90 to 99, so 4500.
        QTest::newRow("the last song") << 99 << 90 * 50.0;
    }

    void queueScrollOffset()
    {
        QFETCH(int, current);
        QFETCH(double, offset);
        test::QueueFixture f;
        QList<SongRow> rows;
        for (int i = 0; i < 100; ++i)
            rows << test::songRow(QString::number(i));
        test::storeSongs(rows);
        test::runTask(f.controller->playPlayQueue(test::pageQueue(test::itemsOf(rows), 0)));
        f.settle();
        // The queue starts at song 0 and moves on, so the list has to take its current row from
        // the controller and not from how the queue was started.
        test::runTask(f.controller->playAt(current));
        f.settle();
        PlayQueueList list(f.service, [](const QueueItem&) { return true; });
        QCOMPARE(list.count(), 100);
        QCOMPARE(list.currentIndex(), current);
        QCOMPARE(list.initialScrollOffset(500, 50, 0), offset);
        // A row height of 0 must give offset 0, since the number of visible rows cannot be worked
        // out by dividing by it.
        QCOMPARE(list.initialScrollOffset(500, 0, 0), 0.0);   // the row is not measured yet
    }

    void queueRowTaps()
    {
        Playing p({200, 200, 200});
        // The list asks this check whether a row can be played. Only the third song is refused, as
        // if it could not be reached at the moment.
        QStringList notPlayable{p.rows[2].rowKey};
        PlayQueueList list(p.f.service, [&](const QueueItem& item) { return !notPlayable.contains(item.id); });
        QCOMPARE(list.data(list.index(0), PlayQueueList::CurrentRole).toBool(), true);
        QCOMPARE(list.data(list.index(2), PlayQueueList::PlayableRole).toBool(), false);

        list.tap(0);   // the current row: play and pause toggle
        QCOMPARE(p.f.backend->calls, QStringList({"toggle"}));
        // Cleared between the taps, so each check sees only the calls of its own tap.
        p.f.backend->calls.clear();

        list.tap(1);   // another row: pause, move, play
        // Moving to another song goes on after tap() returns; the final play marks its end. The
        // first call must be the pause, so the old song is silent during the change.
        QVERIFY(test::waitUntil([&] { return p.f.backend->calls.endsWith("play"); }));
        p.f.settle();
        QCOMPARE(p.f.backend->calls.first(), QString("pause"));
        QCOMPARE(p.f.controller->currentItem()->id, p.rows[1].rowKey);
        QCOMPARE(list.currentIndex(), 1);
        p.f.backend->calls.clear();

        list.tap(2);   // offline without a file: ignored
        // There is no signal for a tap that is ignored, so the event loop gets 50 ms in which a
        // wrong call would show up.
        test::processEvents(50);
        QVERIFY(p.f.backend->calls.isEmpty());
        // Removing does not ask whether the song is playable, and it finishes later, hence the
        // wait.
        list.remove(2);   // but it can be removed
        QVERIFY(test::waitUntil([&] { return list.count() == 2; }));
    }

    void sleepTimerFromTheMenuConfirms()
    {
        Playing p({200});
        PlaybackOptions options(p.f.service);
        QCOMPARE(options.sleepPresets().size(), 9);
        QCOMPARE(options.sleepPresets().at(2).toMap().value("label").toString(), QString("1 hr"));
        int ticks = 0;
        Subscription s = appEventBus().on<SleepTimerTickEvent>(&options, [&](const SleepTimerTickEvent&) { ++ticks; });
        options.startSleepTimer(60, false);
        QVERIFY(options.sleepTimerRunning());
        // Copies the time itself, because the restart below replaces the timer's end.
        const QDateTime firstEnd = *p.f.service.sleepTimer().endTime();
        QTest::qWait(20);
        options.startSleepTimer(15, true);   // a new preset restarts the count
        // The 15 minutes count from now and do not add to the first 60, so the new end lies before
        // the old one.
        QVERIFY(*p.f.service.sleepTimer().endTime() < firstEnd);
        appEventBus().drain();
        // Each start sends one tick at once, so the menu need not wait for the timer's next beat.
        QCOMPARE(ticks, 2);
        options.cancelSleepTimer();
        QVERIFY(!options.sleepTimerRunning());

        // Compares with the value from before, so the test holds whatever earlier tests left in
        // the setting.
        const bool before = GlobalSettings::instance().player.stopWhenSongFinished;
        options.toggleStopWhenSongFinished();
        QCOMPARE(storedPlayerSettings().value("stopWhenSongFinished").toBool(),
                 !before);
    }

    void speedWithoutAPlayer()
    {
        test::QueueFixture f({}, false);
        PlaybackOptions options(f.service);
        // With no player to ask, the speed shown is the normal 1.0.
        QCOMPARE(options.rateText(), QString("Current: 1.0x"));
        options.setRate(0.0);       // dragged to the left end
        options.applyRate(options.rate());
        // A speed of 0 would stand still, so the left end of the slider ends up as 0.1.
        QCOMPARE(options.rateText(), QString("Current: 0.1x"));
        QCOMPARE(options.ratePresets().at(4).toMap().value("label").toString(), QString("2.0x"));
    }
};

QTEST_GUILESS_MAIN(TestPlayerBarState)
#include "tst_player_bar_state.moc"
