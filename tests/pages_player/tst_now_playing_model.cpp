/*
 * Checks the now-playing page's models against a real queue controller with a fake backend. Page
 * builds a two-song queue and the model over it; tests then change settings, playback reports or
 * the full-screen flag and read what the model derives from them. Other tests use the offset
 * adjuster, the lyric lines and the blurred background covers directly. The theme settings, the
 * event bus and the full-screen flag are process-wide, so a test that changes them has to put them
 * back for the next one.
 */
#include "base/app_events.h"
#include "base/event_bus.h"
#include "app/shell/full_screen_player_flag.h"
#include "pages/now_playing/lyric_lines.h"
#include "pages/now_playing/now_playing_model.h"
#include "settings/global_settings.h"

#include "support/queue_fixture.h"
#include "support/run_task.h"

#include <QDBusConnection>
#include <QImage>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QtTest>

using namespace velorin;
using namespace std::chrono_literals;

namespace {

// The page's model over a playing queue; its screen requests go to an inhibitor with no bus,
// which still counts them.
struct Page {
    // The order matters: the rows are stored first, then queued and played, and the model comes
    // last, so it starts on a queue that already has a current song.
    Page()
    {
        rows = {test::songRow("0"), test::songRow("1")};
        test::storeSongs(rows);
        test::runTask(f.controller->playPlayQueue(test::pageQueue(test::itemsOf(rows), 0)));
        f.settle();
        model = std::make_unique<NowPlayingModel>(f.service, appEventBus(), FullScreenPlayerFlag::instance(), inhibitor,
                                                  [this](QString key, int offset) -> QCoro::Task<> {
                                                      // Records the request instead of saving it, so tests
                                                      // can tell storing an offset from merely changing
                                                      // it. The co_return makes the lambda a coroutine, as
                                                      // the hook's task type needs.
                                                      stored << qMakePair(key, offset);
                                                      co_return;
                                                  });
    }
    // The flag outlives the page, so it is closed here for the next test. The destructor body runs
    // before the members go, so a model still held sees the change while alive.
    ~Page() { FullScreenPlayerFlag::instance().setOpen(false); }
    // Sets the backend's own state as well as sending the report, so a reader that asks the
    // backend and one that listens to events get the same answer.
    void playing(bool on)
    {
        f.backend->playing = on;
        f.backend->report(PlayerEvent::ofPlaying(on));
    }
    void settingsChanged()
    {
        // The settings are plain fields and changing them notifies nobody. The event tells the
        // model to look again, and draining the bus delivers it before the helper returns.
        appEventBus().fire(SettingsChangedEvent{});
        appEventBus().drain();
    }

    test::QueueFixture f;
    QList<SongRow> rows;
    // Declared before the model and so destroyed after it: the model's request can still be
    // released when the page goes.
    ScreenAwakeInhibitor inhibitor{QDBusConnection(QStringLiteral("no bus"))};
    QList<QPair<QString, int>> stored;
    std::unique_ptr<NowPlayingModel> model;
};

} // namespace

// Slots run in the order they are declared and share the global settings, so the disc tests end
// with the round cover and power save on again.
class TestNowPlayingModel : public QObject {
    Q_OBJECT

private slots:
    // Two answers describe the disc: turning, and at rest at angle 0. Both false means it is
    // stopped at some angle, as after a pause; power save and the square style give at rest
    // instead.
    void discRotation()
    {
        Page p;
        ThemeSettings& theme = GlobalSettings::instance().theme;
        QVERIFY(!p.model->discTurning());   // not evaluated before the first event
        p.playing(true);
        QVERIFY(!p.model->discTurning());   // power save is on by default
        QVERIFY(p.model->discAtRest());

        theme.powerSaveMode = false;
        p.settingsChanged();
        QVERIFY(p.model->discTurning());
        QVERIFY(!p.model->discAtRest());
        p.playing(false);   // stops where it is
        QVERIFY(!p.model->discTurning());
        QVERIFY(!p.model->discAtRest());
        p.playing(true);
        QVERIFY(p.model->discTurning());

        theme.albumCoverStyle = AlbumCoverStyle::square;   // the card form stands at 0
        p.settingsChanged();
        QVERIFY(!p.model->discTurning());
        QVERIFY(p.model->discAtRest());
        // Puts the shared theme back to its defaults, which the next Page starts from.
        theme.albumCoverStyle = AlbumCoverStyle::circle;
        theme.powerSaveMode = true;
    }

    // The full-screen player's rule: the square style stops the disc where it is; power save
    // still puts it back to 0.
    void theFullScreenDiscKeepsItsAngleWhenSquare()
    {
        Page p;
        ThemeSettings& theme = GlobalSettings::instance().theme;
        // Takes the square style out of the reasons to return to 0, so below it gives neither
        // turning nor at rest. Power save is not affected by this switch.
        p.model->setSquareRestsDisc(false);
        theme.powerSaveMode = false;
        p.playing(true);
        QVERIFY(p.model->discTurning());
        theme.albumCoverStyle = AlbumCoverStyle::square;
        p.settingsChanged();
        QVERIFY(!p.model->discTurning());
        QVERIFY(!p.model->discAtRest());
        theme.albumCoverStyle = AlbumCoverStyle::circle;
        p.settingsChanged();
        QVERIFY(p.model->discTurning());
        // Checks the stronger rule and also leaves the setting at its default for the tests that
        // follow.
        theme.powerSaveMode = true;
        p.settingsChanged();
        QVERIFY(!p.model->discTurning());
        QVERIFY(p.model->discAtRest());
    }

    void keepsTheScreenAwakeOnlyForFullScreenLyrics()
    {
        Page p;
        NowPlayingModel& m = *p.model;
        // A new model starts in two-tab mode on the second tab, which is the lyrics page there.
        QCOMPARE(m.activeTabIndex(), 1);
        QCOMPARE(m.activeTabCount(), 2);
        m.setActiveTabIndex(1);
        QVERIFY(!m.keepingScreenAwake());   // the lyrics tab, but not full screen

        FullScreenPlayerFlag::instance().openFullScreenPlayer();
        QVERIFY(m.keepingScreenAwake());   // two tabs: the second is the lyrics
        QCOMPARE(p.inhibitor.holders(), 1);

        m.setTwoTabMode(false);   // three tabs, index 1 is the song
        QVERIFY(!m.keepingScreenAwake());
        // In three-tab mode the lyrics are at index 2, so the same page has a different index in
        // each mode.
        m.setThreeTabIndex(2);
        QVERIFY(m.keepingScreenAwake());

        FullScreenPlayerFlag::instance().closeFullScreenPlayer();
        // Leaving full screen is enough to drop the request, although the lyrics tab is still the
        // active one.
        QVERIFY(!m.keepingScreenAwake());
        QCOMPARE(p.inhibitor.holders(), 0);

        FullScreenPlayerFlag::instance().openFullScreenPlayer();
        QCOMPARE(p.inhibitor.holders(), 1);
        p.model.reset();   // the page closes: its request ends
        QCOMPARE(p.inhibitor.holders(), 0);
    }

    void volumeDragBlocksTabSwipeOnce()
    {
        Page p;
        QSignalSpy spy(p.model.get(), &NowPlayingModel::tabSwipeChanged);
        // The block is a flag and not a counter: the repeated true gives no second signal, and a
        // single false below lifts it.
        p.model->blockTabSwipe(true);
        p.model->blockTabSwipe(true);
        QCOMPARE(spy.size(), 1);
        QVERIFY(!p.model->tabSwipeEnabled());
        p.model->blockTabSwipe(false);
        QVERIFY(p.model->tabSwipeEnabled());
        QCOMPARE(spy.size(), 2);
    }

    // Up twice from 0 shows -1.0s and changes the playing item; only "done" stores it.
    void offsetPanel()
    {
        Page p;
        LyricOffsetAdjuster& a = p.model->offsetAdjuster();
        QCOMPARE(a.offsetMs(), 0);
        a.setAdjusting(true);
        // Each step takes off 500 ms, so two of them go from 0 to -1000, shown as -1.0s.
        a.earlier();
        a.earlier();
        QCOMPARE(a.label(), QString("-1.0s"));
        // The playing item takes the new offset at once, while the recorded store list stays empty
        // until store() runs.
        QCOMPARE(p.f.controller->currentItem()->lyricOffset, -1000);
        QVERIFY(p.stored.isEmpty());

        a.setAdjusting(false);   // the badge closes the panel without storing
        QVERIFY(p.stored.isEmpty());

        a.setAdjusting(true);
        test::runTask(a.store());
        QVERIFY(!a.adjusting());
        // Exactly one entry, under the first song's key: closing the panel earlier added none.
        QCOMPARE(p.stored, (QList<QPair<QString, int>>{{p.rows[0].rowKey, -1000}}));

        // the next song starts from its own offset
        QVERIFY(test::runTask(p.f.controller->skipToNext()));
        p.f.settle();
        // The second song has no offset of its own, so the -1000 of the first must not carry over.
        QCOMPARE(a.offsetMs(), 0);
        a.later();
        QCOMPARE(a.label(), QString("0.5s"));
        // Brings the item back from 500 to 0, not to some earlier adjustment.
        a.reset();
        QCOMPARE(p.f.controller->currentItem()->lyricOffset, 0);
    }

    void copiesTheShiftedLyric()
    {
        Page p;
        QString copied;
        // A separate adjuster with an empty store hook; its copy hook writes into a local string,
        // so no clipboard is needed.
        LyricOffsetAdjuster a(p.f.service, {}, [&](const QString& text) { copied = text; });
        a.later();   // +500: lines come earlier
        a.setAdjusting(true);
        SongRow row = p.rows[0];
        // The lyric enters the store only after the queue was built, so the copied text has to
        // come from the stored row.
        row.lyric = "[00:01.00]one\n[00:03.50]two";
        test::storeSongs({row});
        test::runTask(a.copy());
        QVERIFY(!a.adjusting());
        // The offset is taken off each stamp and written with three decimals: 1000 - 500 = 500 ms
        // gives 00:00.500, and 3500 - 500 = 3000 ms gives 00:03.000.
        QCOMPARE(copied, QString("[00:00.500]one\n[00:03.000]two"));

        copied.clear();
        row.lyric = "  ";
        test::storeSongs({row});
        test::runTask(a.copy());   // a blank lyric copies nothing
        QVERIFY(copied.isEmpty());
    }

    void lyricLinesFollowThePosition_data()
    {
        // The current line is the last one whose stamp is not after the position, with -1 when
        // there is none. A stamp counts as reached at its exact millisecond, and 2999 still
        // belongs to the line at 1000.
        QTest::addColumn<double>("position");
        QTest::addColumn<int>("current");
        QTest::newRow("before the first line") << 500.0 << -1;
        QTest::newRow("on a stamp") << 1000.0 << 0;
        QTest::newRow("between lines") << 2999.0 << 0;
        QTest::newRow("the last line") << 99000.0 << 2;
    }

    void lyricLinesFollowThePosition()
    {
        QFETCH(double, position);
        QFETCH(int, current);
        LyricLines lines;
        // The stamps are out of order on purpose: rows come out sorted by time, so "one" is row 0
        // and "two" is row 1.
        lines.setMainText("[00:03.00]two\n[00:01.00]one\n[00:05.00]three");
        lines.setTranslationText("[00:03.00]二");
        QCOMPARE(lines.count(), 3);
        QCOMPARE(lines.data(lines.index(0), LyricLines::TextRole).toString(), QString("one"));
        // A translation is matched by its stamp and not by its place in the text: the only
        // translated line, at 3 s, belongs to row 1.
        QCOMPARE(lines.data(lines.index(1), LyricLines::TranslationRole).toString(), QString("二"));
        QCOMPARE(lines.lineTime(1), 3000.0);
        lines.setPosition(position);
        QCOMPARE(lines.currentIndex(), current);
    }

    // The background follows the playing song's cover: the first at once in slot A, the next
    // one's in slot B after the wait and the debounce, so the view fades from one to the other.
    void backgroundCrossFadesToTheNextCover()
    {
        QTemporaryDir folder;
        QMap<QString, QString> covers;
        // Two flat colours give covers whose blurred versions can be told apart by the comparisons
        // below.
        for (const auto& [album, colour] : {std::pair{"al0", Qt::red}, std::pair{"al1", Qt::blue}}) {
            QImage picture(32, 32, QImage::Format_RGB32);
            picture.fill(colour);
            const QString file = folder.filePath(QString::fromLatin1(album) + QStringLiteral(".png"));
            QVERIFY(picture.save(file));
            covers.insert(QString::fromLatin1(album), file);
        }
        PlayQueueController::Hooks hooks;
        // Answers from the map by album id; an album without a file gives an empty path, so only
        // the two prepared covers can appear.
        hooks.resolveCover = [covers](CoverLookup lookup) -> QCoro::Task<std::optional<CoverResult>> {
            co_return CoverResult{covers.contains(lookup.albumId) ? std::optional(covers.value(lookup.albumId)) : std::nullopt, {}};
        };
        test::QueueFixture f(hooks);
        QList<SongRow> rows{test::songRow("0"), test::songRow("1")};
        // Set before the rows are stored and turned into queue items, so both carry the album ids
        // that the cover lookup uses.
        rows[0].albumId = QStringLiteral("al0");
        rows[1].albumId = QStringLiteral("al1");
        test::storeSongs(rows);
        test::runTask(f.controller->playPlayQueue(test::pageQueue(test::itemsOf(rows), 0)));
        f.settle();
        ScreenAwakeInhibitor inhibitor{QDBusConnection(QStringLiteral("no bus"))};
        NowPlayingModel model(f.service, appEventBus(), FullScreenPlayerFlag::instance(), inhibitor);
        PlayingCoverController& cover = *model.coverController();

        // The cover arrives asynchronously, so the test polls with a generous limit instead of
        // sleeping for a fixed time.
        QVERIFY(test::waitUntil([&] { return !cover.imageA().isEmpty(); }, 10000));
        QVERIFY(cover.showingA());
        QCOMPARE(cover.slotA()->second, blurredCover(covers.value("al0"))->second);
        QVERIFY(cover.imageB().isEmpty());

        QVERIFY(test::runTask(f.controller->skipToNext()));
        f.settle();
        QVERIFY(test::waitUntil([&] { return !cover.showingA(); }, 15000));
        QCOMPARE(cover.slotB()->second, blurredCover(covers.value("al1"))->second);
        // Slot A must keep the old picture after the switch, or the view would have nothing to
        // fade from.
        QCOMPARE(cover.slotA()->second, blurredCover(covers.value("al0"))->second);
    }

    void lyricLinesRebuildOnlyForNewTexts()
    {
        LyricLines lines;
        // Counts rebuilds through the model's reset signal. The same text set twice and fifty
        // position steps must together give one reset, since a reset makes a view drop all its
        // rows.
        QSignalSpy resets(&lines, &QAbstractItemModel::modelReset);
        lines.setMainText("[00:01.00]one");
        lines.setMainText("[00:01.00]one");
        for (int p = 0; p < 5000; p += 100)
            lines.setPosition(p);
        QCOMPARE(resets.size(), 1);

        lines.setMainText("");
        lines.setTranslationText("");
        QCOMPARE(lines.count(), 0);
        QCOMPARE(lines.emptyText(), QString("No lyrics"));
        // Text without stamps gives no rows, as no time can be assigned to them. It is offered
        // through emptyText() instead, with a line break at the end.
        lines.setMainText("plain words without times");
        QCOMPARE(lines.count(), 0);
        QCOMPARE(lines.emptyText(), QString("plain words without times\n"));
    }
};

QTEST_GUILESS_MAIN(TestNowPlayingModel)
#include "tst_now_playing_model.moc"
