// What the bridge publishes for the system controls: buttons, play mode, window title, lyrics.

#include "app/media_session/media_session_bridge.h"
#include "player/player_fakes.h"
#include "player/player_service.h"
#include "settings/player_settings.h"
#include "support/log_capture.h"

#include <QtTest>

using namespace velorin;
using namespace std::chrono_literals;

namespace {

// The 180 s length is the baseline that the duration test later replaces with another value.
QueueItem track(const QString& id, const QString& title, const QString& artist)
{
    QueueItem item = test::song(id);
    item.title = title;
    item.artist = artist;
    item.duration = 180s;
    return item;
}

// Puts a real PlayerService and a real bridge on top of a fake queue, backend, clock and timers.
// Tests push state in through setQueue and setPlaying and read what the bridge publishes. The
// bridge is the last member, so it is destroyed first, while the service, settings and title its
// hooks use still exist.
struct Fixture {
    ManualClock clock;
    test::ManualTimers timers;
    std::shared_ptr<test::FakeSettings> settings = std::make_shared<test::FakeSettings>();
    PlayerService service{clock, timers.factory()};
    // Non-owning, like local below: the service receives the objects themselves, and these
    // pointers are valid only as long as it keeps them.
    test::FakeQueueControl* queue = nullptr;
    test::OutputFakeBackend* local = nullptr;
    PlayerSettings playerSettings;
    QString title;
    bool chinese = false;
    std::unique_ptr<MediaSessionBridge> bridge;

    Fixture()
    {
        auto controller = std::make_unique<test::FakeQueueControl>();
        // The pointer has to be taken before the move, which leaves the unique_ptr empty. The same
        // holds for the backend below, which also needs the queue to exist already.
        queue = controller.get();
        service.setQueueController(std::move(controller));
        service.setSettings(settings);
        auto l = std::make_unique<test::OutputFakeBackend>(*queue, *settings);
        local = l.get();
        service.addPlayer(PlayerType::local, std::move(l));
        service.installControllerItemForwarder();
        service.setReady();
        MediaSessionBridge::Hooks hooks;
        // The hooks capture this, so a fixture must stay where it was built. They read the members
        // when called, which lets a test change chinese or playerSettings after construction. The
        // settings hook spells out its return type because a lambda would otherwise return a copy.
        hooks.setWindowTitle = [this](const QString& t) { title = t; };
        hooks.chineseTexts = [this] { return chinese; };
        hooks.playerSettings = [this]() -> const PlayerSettings& { return playerSettings; };
        bridge = std::make_unique<MediaSessionBridge>(service, hooks);
    }

    // The queue is swapped directly in the fake, which tells nobody, so the event must follow to
    // announce the new item. The order matters, as currentItem() reads the queue just stored. The
    // index counts from zero.
    void setQueue(QList<QueueItem> songs, int current, PlayMode mode = PlayMode::all)
    {
        queue->held = PlayQueue(std::move(songs), current, QStringLiteral("q"), mode, {});
        queue->post(PlayerEvent::ofAudioInfo(queue->currentItem()));
    }
    // The flag is set before the event goes out, so a listener that queries the backend while
    // handling it finds the same state as in the event.
    void setPlaying(bool playing)
    {
        local->playing = playing;
        local->emitEvent(PlayerEvent::ofPlaying(playing));
    }
    // Read afresh from the bridge on each call, so the labels belong to the moment of the check.
    QStringList labels() const
    {
        QStringList out;
        for (const MediaControl& c : bridge->playbackState().controls)
            out << c.label;
        return out;
    }
};

} // namespace

class TestMediaSessionBridge : public QObject {
    Q_OBJECT

private slots:
    void controlsFollowTheQueueAndThePlayer()
    {
        Fixture f;
        // Nothing has been posted yet, so the state is refreshed by hand to check what is
        // published without a queue.
        f.bridge->refreshPlaybackState();
        QCOMPARE(f.labels(), QStringList{});   // no queue: no buttons
        f.setQueue({track("a", "A", "x"), track("b", "B", "y"), track("c", "C", "z")}, 1);
        QCOMPARE(f.labels(), (QStringList{"Previous", "Play", "Next"}));
        f.setPlaying(true);
        QCOMPARE(f.labels(), (QStringList{"Previous", "Pause", "Next"}));
        // These are positions in the list of controls, so all three buttons also appear in the
        // compact view.
        QCOMPARE(f.bridge->playbackState().compactActionIndices, (QList<int>{0, 1, 2}));
        // Counts from zero: song b is the second of three.
        QCOMPARE(f.bridge->playbackState().queueIndex, std::optional<int>(1));
    }

    // Shuffle is the row to watch: it publishes no repeat at all, while the other two modes differ
    // only in repeat. The enums travel as int, so they need no registration as Qt types.
    void playModeMapsToRepeatAndShuffle_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("repeat");
        QTest::addColumn<int>("shuffle");
        QTest::newRow("all") << int(PlayMode::all) << int(MediaRepeatMode::all) << int(MediaShuffleMode::none);
        QTest::newRow("shuffle") << int(PlayMode::shuffle) << int(MediaRepeatMode::none) << int(MediaShuffleMode::all);
        QTest::newRow("one") << int(PlayMode::one) << int(MediaRepeatMode::one) << int(MediaShuffleMode::none);
    }

    void playModeMapsToRepeatAndShuffle()
    {
        QFETCH(int, mode);
        QFETCH(int, repeat);
        QFETCH(int, shuffle);
        Fixture f;
        f.setQueue({track("a", "A", "x"), track("b", "B", "y")}, 0, PlayMode(mode));
        QCOMPARE(int(f.bridge->playbackState().repeatMode), repeat);
        QCOMPARE(int(f.bridge->playbackState().shuffleMode), shuffle);
    }

    // Without a current item the program's name stands in the song's place, and the state prefix
    // stays.
    void windowTitleNamesStateAndSong_data()
    {
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<bool>("withItem");
        QTest::addColumn<QString>("playing");
        QTest::addColumn<QString>("paused");
        QTest::newRow("en") << false << true << "Playing - Song" << "Paused - Song";
        QTest::newRow("zh") << true << true << "正在播放 - Song" << "已暂停 - Song";
        QTest::newRow("no item") << false << false << "Playing - Velorin" << "Paused - Velorin";
    }

    void windowTitleNamesStateAndSong()
    {
        QFETCH(bool, chinese);
        QFETCH(bool, withItem);
        QFETCH(QString, playing);
        QFETCH(QString, paused);
        Fixture f;
        f.chinese = chinese;
        if (withItem)
            f.setQueue({track("a", "Song", "x")}, 0);
        // Both states are checked in one fixture, so the second comparison also proves that a
        // title already set is replaced.
        f.setPlaying(true);
        QCOMPARE(f.title, playing);
        f.setPlaying(false);
        QCOMPARE(f.title, paused);
    }

    // With the lock option on, a lyric line takes the title and pushes "Song - Ann" into the
    // artist field; a line without text leaves both alone. The status bar option separately fills
    // the extra with the line, or with "Song - Ann" when there is no text, or plain "Song" when
    // the artist is empty too.
    void lockScreenLyricsReplaceTheTitle_data()
    {
        QTest::addColumn<bool>("lock");
        QTest::addColumn<bool>("statusBar");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shownArtist");
        // A QVariant column can hold "no value" for the row with the status bar option off, which
        // a string column could not tell from an empty text.
        QTest::addColumn<QVariant>("lyricExtra");
        QTest::newRow("lock, line") << true << false << "Ann" << "la la" << "la la" << "Song - Ann" << QVariant();
        QTest::newRow("lock, no text") << true << true << "Ann" << "" << "Song" << "Ann" << QVariant("Song - Ann");
        QTest::newRow("no artist") << true << true << "" << "" << "Song" << "" << QVariant("Song");
        QTest::newRow("off") << false << true << "Ann" << "la la" << "Song" << "Ann" << QVariant("la la");
    }

    void lockScreenLyricsReplaceTheTitle()
    {
        QFETCH(bool, lock);
        QFETCH(bool, statusBar);
        QFETCH(QString, artist);
        QFETCH(QString, line);
        QFETCH(QString, title);
        QFETCH(QString, shownArtist);
        QFETCH(QVariant, lyricExtra);
        Fixture f;
        f.playerSettings.enableLockLyric = lock;
        f.playerSettings.enableSystemStatusBarLyric = statusBar;
        f.setQueue({track("a", "Song", artist)}, 0);
        CurrentLyricLine current;
        current.index = 0;
        // An empty column leaves the text at its default, which stands for a lyric line that has
        // an index but no words.
        if (!line.isEmpty())
            current.text = line;
        f.service.post(PlayerEvent::ofLyricLine(current));
        QVERIFY(f.bridge->mediaItem());
        QCOMPARE(f.bridge->mediaItem()->title, title);
        QCOMPARE(f.bridge->mediaItem()->artist, shownArtist);
        // The key must exist even when its value is null. Looking up a missing key also yields an
        // invalid QVariant, so the comparison below would not notice its absence.
        QVERIFY(f.bridge->mediaItem()->extras.contains("current_lyrics"));
        QCOMPARE(f.bridge->mediaItem()->extras.value("current_lyrics"), lyricExtra);
    }

    void commandsAreLoggedAndReachThePlayer()
    {
        Fixture f;
        f.setQueue({track("a", "A", "x"), track("b", "B", "y")}, 0);
        // Capturing starts after the queue is set and before the first command, so the messages
        // checked below come from the commands.
        test::LogCapture logs;
        // waitFor runs the event loop until the coroutine has finished, so the counters can be
        // read straight afterwards. Play and pause are counted by the backend, the skip by the
        // queue.
        QCoro::waitFor(f.bridge->play());
        QCoro::waitFor(f.bridge->pause());
        QCoro::waitFor(f.bridge->skipToNext());
        QCOMPARE(f.local->plays, 1);
        QCOMPARE(f.local->pauses, 1);
        QCOMPARE(f.queue->skips, 1);
        QVERIFY(logs.contains("系统指令：播放"));
        QVERIFY(logs.contains("系统指令：暂停"));
        QVERIFY(logs.contains("切换到下一首歌曲"));
    }

    void durationUpdatesThePublishedItem()
    {
        Fixture f;
        f.setQueue({track("a", "A", "x")}, 0);
        // The item was published with 180 s, so 181.5 s can show up only if the event updates it.
        f.service.post(PlayerEvent::ofDuration(181'500ms));
        QCOMPARE(f.bridge->mediaItem()->duration, 181'500ms);
    }
};

QTEST_MAIN(TestMediaSessionBridge)
#include "tst_media_session_bridge.moc"
