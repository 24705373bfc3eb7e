#include "desktop_lyric_fixture.h"
#include "lyrics/desktop_lyric/desktop_lyric_state.h"
#include "lyrics/desktop_lyric/overlay_channel.h"
#include "support/log_capture.h"

#include <QJsonDocument>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;
using namespace std::chrono_literals;

namespace {

const QStringList kKeys{"isPlaying", "inSettingPage", "inBackground", "firstLine", "secondLine", "useLastLyric",
                        "playerSettings"};

} // namespace

Q_DECLARE_METATYPE(velorin::DesktopLyricDisplayType)

class TestDesktopLyric : public QObject {
    Q_OBJECT
private slots:
    void stateTextHasAllKeysInOrder()
    {
        DesktopLyricState state;
        state.firstLine = QStringLiteral("a");
        const QByteArray text = state.toJsonText();
        QCOMPARE(text.left(text.indexOf(",\"inSettingPage\"")), QByteArray(R"({"isPlaying":false)"));
        qsizetype at = -1;
        for (const QString& key : kKeys) {
            const qsizetype next = text.indexOf('"' + key.toUtf8() + '"');
            QVERIFY2(next > at, qPrintable(key));
            at = next;
        }
        QVERIFY(text.contains(R"("secondLine":null)"));
        QVERIFY(text.contains(R"("playerSettings":null)"));
    }

    // The main program opens the overlay in the background while playing, feeds it each line,
    // and closes it 3 s after a pause.
    void overlayFollowsPlayback()
    {
        SyncFixture<FakeOverlay> f;
        f.lifecycle("AppLifecycleState.inactive");
        QVERIFY(f.sync->inBackground());
        QVERIFY(!f.overlay.shown);
        f.setPlaying(true);
        QVERIFY(f.overlay.shown);
        QCOMPARE(f.overlay.titles, QStringList{"桌面歌词已开启"});
        QCOMPARE(f.overlay.sent.size(), 1);
        const QJsonObject first = f.overlay.sent.first();
        QCOMPARE(first.keys().size(), 7);
        QCOMPARE(first.value("firstLine").toString(), QStringLiteral("Moon - Ann"));
        QCOMPARE(first.value("useLastLyric").toBool(), false);
        QVERIFY(first.value("playerSettings").isObject());

        f.line(0, "first words", "second words");
        f.line(1, "second words", "third words");
        QCOMPARE(f.overlay.sent.size(), 3);
        QCOMPARE(f.overlay.sent.last().value("firstLine").toString(), QStringLiteral("second words"));
        QVERIFY(f.overlay.sent.last().value("secondLine").isNull());
        QVERIFY(f.overlay.sent.last().value("playerSettings").isNull());

        f.setPlaying(false);
        const QJsonObject paused = f.overlay.sent.last();
        QCOMPARE(paused.value("isPlaying").toBool(), false);
        QCOMPARE(paused.value("useLastLyric").toBool(), true);
        QVERIFY(paused.value("firstLine").isNull());
        QVERIFY(f.timers.running());
        QCOMPARE(f.timers.started.back()->interval, 3000ms);
        QVERIFY(f.overlay.shown);
        f.timers.fire();
        QVERIFY(!f.overlay.shown);
        QCOMPARE(f.overlay.closes, 1);
    }

    void resumeWithinTheIdleTimeKeepsTheOverlay()
    {
        SyncFixture<FakeOverlay> f;
        f.lifecycle("AppLifecycleState.paused");
        f.setPlaying(true);
        f.setPlaying(false);
        f.setPlaying(true);
        f.timers.fire();
        QVERIFY(f.overlay.shown);
        QCOMPARE(f.overlay.closes, 0);
    }

    void secondLineByDisplayType_data()
    {
        QTest::addColumn<DesktopLyricDisplayType>("type");
        QTest::addColumn<QJsonValue>("second");
        QTest::newRow("single line") << DesktopLyricDisplayType::singleLine << QJsonValue();
        QTest::newRow("double line: the next line") << DesktopLyricDisplayType::doubleLine << QJsonValue("next");
        QTest::newRow("with translation") << DesktopLyricDisplayType::singleLineWithTranslation << QJsonValue("译");
    }

    void secondLineByDisplayType()
    {
        QFETCH(DesktopLyricDisplayType, type);
        QFETCH(QJsonValue, second);
        SyncFixture<FakeOverlay> f;
        f.settings.desktopLyricDisplayType = type;
        f.lifecycle("AppLifecycleState.paused");
        f.setPlaying(true);
        f.line(0, "now", "next", "译");
        QCOMPARE(f.overlay.sent.last().value("secondLine"), second);
        // without a line the title and artist stand in
        f.service.post(PlayerEvent::ofLyricLine(CurrentLyricLine{}));
        QCOMPARE(f.overlay.sent.last().value("firstLine").toString(), QStringLiteral("Moon - Ann"));
    }

    // Whether the overlay is up follows the window and the previewing settings page. Each step
    // is "front" (the window is active again), "away" (another window took the focus), "hidden"
    // (minimised), "play", "pause", "idle" (the idle check after a pause), "settings" (the page
    // opens), "leave" (it closes); `shown` is what is up after each step.
    void overlayFollowsTheWindowAndTheSettingsPage_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<bool>>("shown");
        QTest::newRow("in front it stays closed while playing")
            << QStringList{"play", "front", "pause", "play"} << QList<bool>{false, false, false, false};
        QTest::newRow("out of sight while playing it shows, back in front it closes")
            << QStringList{"play", "hidden", "front", "hidden", "front"} << QList<bool>{false, true, false, true, false};
        // unfocused is in the background, but only a start of playback opens the overlay there
        QTest::newRow("another window takes the focus while playing: a start of playback opens it")
            << QStringList{"play", "away", "pause", "play", "front"} << QList<bool>{false, false, false, true, false};
        QTest::newRow("playing starts out of sight")
            << QStringList{"away", "play", "front"} << QList<bool>{false, true, false};
        QTest::newRow("out of sight with nothing playing it stays closed")
            << QStringList{"away", "hidden", "front"} << QList<bool>{false, false, false};
        QTest::newRow("the settings page shows it in front; leaving it closes it")
            << QStringList{"settings", "front", "leave", "front"} << QList<bool>{true, true, false, false};
        QTest::newRow("hidden with nothing playing, the settings page's overlay closes")
            << QStringList{"settings", "hidden", "front", "leave"} << QList<bool>{true, false, true, false};
        QTest::newRow("the idle check leaves the settings page's overlay")
            << QStringList{"play", "settings", "away", "pause", "idle", "front"} << QList<bool>{false, true, true, true, true, true};
        QTest::newRow("paused out of sight it goes after the idle time and comes back with playback")
            << QStringList{"play", "hidden", "pause", "idle", "play"} << QList<bool>{false, true, true, false, true};
        QTest::newRow("paused and back in front before the idle time")
            << QStringList{"play", "hidden", "pause", "front", "idle"} << QList<bool>{false, true, true, false, false};
    }
    void overlayFollowsTheWindowAndTheSettingsPage()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<bool>, shown);
        SyncFixture<FakeOverlay> f;
        f.lifecycle("AppLifecycleState.resumed");
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QString& step = steps.at(i);
            if (step == "front")
                f.lifecycle("AppLifecycleState.resumed");
            else if (step == "away")
                f.lifecycle("AppLifecycleState.inactive");
            else if (step == "hidden")
                f.lifecycle("AppLifecycleState.paused");
            else if (step == "play" || step == "pause")
                f.setPlaying(step == "play");
            else if (step == "idle")
                f.timers.fire();
            else
                f.sync->setInSettingPage(step == "settings");
            QVERIFY2(f.overlay.shown == shown.at(i), qPrintable(QStringLiteral("after %1 (step %2)").arg(step).arg(i + 1)));
            QCOMPARE(f.sync->overlayShown(), shown.at(i));
        }
    }

    void switchedOffOrWithoutPermissionNothingShows()
    {
        SyncFixture<FakeOverlay> off;
        off.settings.enableDesktopLyric = false;
        off.lifecycle("AppLifecycleState.paused");
        off.setPlaying(true);
        off.line(0, "x", "y");
        off.sync->setInSettingPage(true);
        QVERIFY(!off.overlay.shown);
        QVERIFY(off.overlay.sent.isEmpty());

        SyncFixture<FakeOverlay> denied;
        denied.overlay.permitted = false;
        QVERIFY(!denied.sync->turnOnDesktopLyric());
        QVERIFY(!denied.overlay.shown);
    }

    // The desktop lyric left on needs no visit to Settings after a start: it shows the first
    // time the window is out of sight while something plays, and what it says follows what
    // plays: a song's lines, the title and artist of a song without lyrics, the paused hint.
    void leftOnItShowsOutOfSightAfterAStart()
    {
        SyncFixture<FakeOverlay> f;
        OverlayLyricState view;
        const auto shows = [&] {
            while (!f.overlay.sent.isEmpty())
                view.receiveMessage(QJsonDocument(f.overlay.sent.takeFirst()).toJson());
            return view.firstLine(false);
        };
        f.sync->restoreAtStart(true);
        f.lifecycle("AppLifecycleState.resumed");
        f.setPlaying(true);
        QVERIFY(!f.overlay.shown);
        f.lifecycle("AppLifecycleState.paused");
        QVERIFY(f.overlay.shown);
        QCOMPARE(shows(), QStringLiteral("Moon - Ann"));
        // the next song has no lyric either: no line comes, its own title does
        QueueItem next = test::song("s2");
        next.title = QStringLiteral("Sun");
        next.artist = QStringLiteral("Bo");
        f.queue->held = PlayQueue({next}, 0, QStringLiteral("q"), PlayMode::all, {});
        f.service.post(PlayerEvent::ofAudioInfo(next));
        QCOMPARE(shows(), QStringLiteral("Sun - Bo"));
        // a song with lyrics: its line comes back after a pause
        f.queue->held = PlayQueue({test::song("s1")}, 0, QStringLiteral("q"), PlayMode::all, {});
        f.line(0, "first words", "second words");
        f.setPlaying(false);
        QCOMPARE(shows(), QStringLiteral("Music is paused, desktop lyrics will be hidden soon"));
        f.setPlaying(true);
        QCOMPARE(shows(), QStringLiteral("first words"));
        f.timers.fire();
        QVERIFY(f.overlay.shown);

        // a window that starts minimised while something plays shows it at once
        SyncFixture<FakeOverlay> hidden;
        hidden.local->playing = true;
        hidden.sync->restoreAtStart(false);
        QVERIFY(hidden.overlay.shown);
        QVERIFY(hidden.sync->inBackground());

        // left off: nothing comes back
        SyncFixture<FakeOverlay> off;
        off.settings.enableDesktopLyric = false;
        off.local->playing = true;
        off.sync->restoreAtStart(false);
        off.setPlaying(true);
        QVERIFY(!off.overlay.shown);
        QVERIFY(off.overlay.sent.isEmpty());
    }

    // An overlay that went away by itself (killed, crashed) is not fed; it is opened again at
    // the next line while it should show, and not while nothing plays out of sight.
    void aLostOverlayOpensAgainAtTheNextLine()
    {
        SyncFixture<FakeOverlay> f;
        f.lifecycle("AppLifecycleState.paused");
        f.setPlaying(true);
        f.line(0, "first words", "second words");
        f.overlay.die(true);
        QVERIFY(!f.sync->overlayShown());
        const qsizetype sent = f.overlay.sent.size();
        f.setPlaying(false);
        QCOMPARE(f.overlay.sent.size(), sent);   // the pause hint goes nowhere
        f.setPlaying(true);
        f.line(1, "second words", "third words");
        QVERIFY(f.overlay.shown);
        QCOMPARE(f.overlay.titles.size(), 2);
        QCOMPARE(f.overlay.sent.last().value("firstLine").toString(), QStringLiteral("second words"));
        QVERIFY(f.overlay.sent.at(f.overlay.sent.size() - 2).value("playerSettings").isObject());

        // back in front it closes; lost with the settings page open there: back at the next line
        f.lifecycle("AppLifecycleState.resumed");
        QVERIFY(!f.overlay.shown);
        f.sync->setInSettingPage(true);
        QVERIFY(f.overlay.shown);
        QCOMPARE(f.overlay.titles.size(), 3);
        f.overlay.die(true);
        f.line(2, "third words", "");
        QVERIFY(f.overlay.shown);
        QCOMPARE(f.overlay.titles.size(), 4);

        // lost and then the settings page closed in front: it stays away
        f.overlay.die(true);
        f.sync->setInSettingPage(false);
        f.line(3, "fourth words", "");
        QVERIFY(!f.overlay.shown);
        QCOMPARE(f.overlay.titles.size(), 4);

        // lost while paused out of sight: it stays away
        f.lifecycle("AppLifecycleState.paused");
        QVERIFY(f.overlay.shown);
        f.setPlaying(false);
        f.overlay.die(true);
        f.line(4, "fifth words", "");
        QVERIFY(!f.overlay.shown);
        QCOMPARE(f.overlay.titles.size(), 5);
    }

    // An overlay that never comes up is tried three times in a row, then left off until the
    // desktop lyric is turned on anew.
    void anOverlayThatNeverComesUpIsNotStartedForever()
    {
        LogCapture log;
        SyncFixture<FakeOverlay> f;
        f.lifecycle("AppLifecycleState.paused");
        f.setPlaying(true);
        for (int line = 0; line < 6; ++line) {
            if (f.overlay.shown)
                f.overlay.die(false);
            f.line(line, "words", "");
        }
        QCOMPARE(f.overlay.titles.size(), 3);
        QVERIFY(!f.overlay.shown);
        QCOMPARE(log.count(QStringLiteral("桌面歌词多次启动失败，不再重启")), 1);
        // one that came up resets the count
        f.lifecycle("AppLifecycleState.resumed");
        f.lifecycle("AppLifecycleState.paused");
        QVERIFY(f.overlay.shown);
        f.overlay.die(false);
        f.line(7, "words", "");
        f.overlay.die(true);
        f.line(8, "words", "");
        f.overlay.die(false);
        f.line(9, "words", "");
        f.overlay.die(false);
        f.line(10, "words", "");
        QVERIFY(f.overlay.shown);
    }

    // The overlay's side: how messages become what it shows.
    void overlayMerge()
    {
        OverlayLyricState view;
        QVERIFY(!view.visible());   // nothing before settings arrive
        QVERIFY(view.receiveMessage(
            R"({"isPlaying":true,"firstLine":"a","secondLine":"b","useLastLyric":false,
                "playerSettings":{"enableDesktopLyric":true,"desktopLyricDisplayType":"2"}})"));
        QVERIFY(view.visible());
        QCOMPARE(view.settings()->desktopLyricDisplayType, DesktopLyricDisplayType::singleLineWithTranslation);
        QCOMPARE(view.firstLine(true), QStringLiteral("a"));
        // without "useLastLyric" the previous lines stay; the settings stay too
        QVERIFY(view.receiveMessage(R"({"isPlaying":true})"));
        QCOMPARE(view.firstLine(true), QStringLiteral("a"));
        QCOMPARE(view.secondLine().value_or(QString()), QStringLiteral("b"));
        QVERIFY(view.visible());
        // anything but an object is ignored
        QVERIFY(!view.receiveMessage(R"(["isPlaying", false])"));
        QVERIFY(!view.receiveMessage("not json"));
        QVERIFY(!view.receiveMessage("42"));
        QVERIFY(!view.receiveMessage(R"({"isPlaying":true,"firstLine":"z","playerSettings":{"desktopLyricDisplayType":"9"}})"));
        QCOMPARE(view.firstLine(true), QStringLiteral("a"));
        // useLastLyric false: missing lines become empty
        QVERIFY(view.receiveMessage(R"({"isPlaying":true,"useLastLyric":false})"));
        QCOMPARE(view.firstLine(true), QString());
        QVERIFY(!view.secondLine());
        // paused hints and no second line
        QVERIFY(view.receiveMessage(R"({"isPlaying":false,"inBackground":true,"secondLine":"b"})"));
        QCOMPARE(view.firstLine(true), QStringLiteral("音乐已暂停，即将隐藏桌面歌词"));
        QVERIFY(!view.secondLine());
        QVERIFY(view.receiveMessage(R"({"isPlaying":false})"));
        QCOMPARE(view.firstLine(false), QStringLiteral("Lyrics will be displayed when the song is playing"));
        // turned off in the settings: hidden, and it stays hidden without new settings
        QVERIFY(view.receiveMessage(R"({"isPlaying":true,"playerSettings":{"enableDesktopLyric":false}})"));
        QVERIFY(!view.visible());
        QVERIFY(view.receiveMessage(R"({"isPlaying":true,"firstLine":"c"})"));
        QVERIFY(!view.visible());
    }

    void overlayColumnTop()
    {
        OverlayLyricState view;
        view.receiveMessage(R"({"playerSettings":{"desktopLyricOffset":100,"desktopLyricTextSize":20}})");
        QCOMPARE(view.columnTop(60), 16.0);
        QCOMPARE(view.columnTop(300), 100.0);
    }

    // Channel framing: one message a line, an over-long message dropped whole.
    void messageFraming()
    {
        OverlayMessageReader reader;
        QCOMPARE(reader.feed("{\"a\":1}\n{\"b\""), QList<QByteArray>{"{\"a\":1}"});
        QCOMPARE(reader.feed(":2}\n\n"), QList<QByteArray>{"{\"b\":2}"});
        const QByteArray huge(kOverlayMessageLimit + 10, 'x');
        QCOMPARE(reader.feed(huge.left(100)), QList<QByteArray>{});
        QCOMPARE(reader.feed(huge.mid(100) + "\n{\"c\":3}\n"), QList<QByteArray>{"{\"c\":3}"});
    }
};

QTEST_GUILESS_MAIN(TestDesktopLyric)
#include "tst_desktop_lyric.moc"
