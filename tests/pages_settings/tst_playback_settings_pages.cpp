// The playback settings pages as a user walks them: the quality choosers, the auto-download
// lists, long audio's duration field, the replay-gain slider and the switches, each stored under
// its key and back after a restart.
#include "base/app_events.h"
#include "base/event_bus.h"
#include "settings/global_settings.h"
#include "settings_page_fixture.h"
#include "support/run_task.h"

#include <QQuickItem>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

// Every test builds its own SettingsPageFixture, opens a page by its QML name and works the tiles
// by object name with clicks, keys or drags. Results are read from the GlobalSettings singleton
// rather than from the page, mostly after page.restart(), so a value that only changed on screen
// fails. Most expected values lean on the defaults a new fixture starts with: a single click on a
// switch proves something only because its starting state is known.
class TestPlaybackSettingsPages : public QObject {
    Q_OBJECT

private slots:
    void theQualityAndFormatAreStored()
    {
        SettingsPageFixture page;
        QVERIFY(page.open(QStringLiteral("AudioQualitySettingsPage")));
        QStringList shown = QmlTestView::visibleTexts(page.view.root());
        // five qualities, highest first; never "Standard" for the unknown one
        QVERIFY(shown.indexOf(QStringLiteral("Lossless (No transcoding)")) < shown.indexOf(QStringLiteral("Low (128K)")));
        // Tiles are numbered from 0, so five qualities end at qualityTile_4 and a sixth tile would
        // be index 5.
        QVERIFY(!page.view.find(QStringLiteral("qualityTile_5")));
        // no server counts as Subsonic: MP3 and AAC, no OPUS
        QVERIFY(page.view.find(QStringLiteral("formatTile_AAC"), true));
        QVERIFY(!page.view.find(QStringLiteral("formatTile_OPUS")));

        // Index 4 is the last of the five tiles, the lowest quality, which is why
        // AudioQuality::low is expected below.
        page.click(QStringLiteral("qualityTile_4"));
        page.click(QStringLiteral("formatTile_AAC"));
        page.restart();
        QCOMPARE(GlobalSettings::instance().transform.wifiOnlineAudioQuality, AudioQuality::low);
        QCOMPARE(GlobalSettings::instance().transform.transcodeFormats, AudioFormat::aac);
    }

    void autoDownloadListsFollowTheSwitches()
    {
        SettingsPageFixture page;
        QVERIFY(page.open(QStringLiteral("AutoDownloadSettingsPage")));
        // without a server: favourites and most played, the description under the last one
        QVERIFY(page.view.find(QStringLiteral("downloadOption_starred_music"), true));
        QVERIFY(page.view.find(QStringLiteral("downloadOption_frequently_song"), true));
        // Two options are listed but a single note is found, so the description is not repeated
        // under each row.
        QCOMPARE(page.view.findAll(QStringLiteral("autoDownloadNote"), true).size(), 1);

        // Each click toggles one entry. The most played list goes in and out again while
        // favourites is clicked once, so only starred_music may remain; a page that merely added
        // entries would store both.
        page.click(QStringLiteral("downloadOption_frequently_song"));
        page.click(QStringLiteral("downloadOption_starred_music"));
        page.click(QStringLiteral("downloadOption_frequently_song"));
        page.click(QStringLiteral("downloadQualityTile_1"));
        page.restart();
        // The setting is an optional list, and QCOMPARE needs both sides of one type, hence the
        // expected list wrapped in an optional.
        QCOMPARE(GlobalSettings::instance().transform.autoDownloadSongTypes, std::optional<QStringList>(QStringList{"starred_music"}));
        QCOMPARE(GlobalSettings::instance().transform.autoDownloadAudioQuality, AudioQuality::high);
    }

    // Typing "10" into an emptied field first refuses 1, then stores 10; an emptied field stores nothing.
    void theDurationFieldRefusesLessThanThreeMinutes()
    {
        SettingsPageFixture page;
        QVERIFY(page.open(QStringLiteral("LongAudioSettingsPage")));
        QQuickItem* field = page.view.get(QStringLiteral("durationField"));
        // The untouched default of 7 is the baseline for the two checks below that nothing was
        // stored.
        QCOMPARE(field->property("text").toString(), QStringLiteral("7"));
        page.view.click(field);
        page.view.pressKey(Qt::Key_A, Qt::ControlModifier);
        page.view.pressKey(Qt::Key_Backspace);
        QCOMPARE(GlobalSettings::instance().player.longAudioMinDuration, 7);
        // The field now reads 1, which is under the minimum of 3, so the notification appears and
        // the stored 7 stays.
        page.view.typeText(QStringLiteral("1"));
        QTRY_COMPARE(newestNotification(), QStringLiteral("Duration cannot be less than 3 minutes"));
        QCOMPARE(GlobalSettings::instance().player.longAudioMinDuration, 7);
        // The refused 1 is still in the field, so this keystroke makes it 10, which is accepted.
        // Clearing the field on refusal would leave 0 here and break typing any two-digit number
        // that starts with 1 or 2.
        page.view.typeText(QStringLiteral("0"));
        QCOMPARE(GlobalSettings::instance().player.longAudioMinDuration, 10);

        page.click(QStringLiteral("excludeLongAudioTile"));
        // The choice is made by position: the first rewind option is the one stored as 10 seconds.
        page.choose(QStringLiteral("rewindTile"), 0);
        page.restart();
        QCOMPARE(GlobalSettings::instance().player.longAudioMinDuration, 10);
        QCOMPARE(GlobalSettings::instance().player.excludeLongAudio, true);
        QCOMPARE(GlobalSettings::instance().personalization.rewindSeconds, 10);
    }

    // The slider covers −15 … +15 dB in 0.1 steps; a drag is stored once, at the release.
    void thePreamplifierIsStoredOnceWhenTheDragEnds()
    {
        SettingsPageFixture page;
        QVERIFY(page.open(QStringLiteral("ReplayGainSettingsPage")));
        // Replay gain starts switched off, and the preamplifier section stays hidden until the
        // tile below turns it on.
        QVERIFY(!page.view.find(QStringLiteral("preampSection"), true));
        int volumeEvents = 0;
        Subscription volume = appEventBus().on<VolumeChangedEvent>(this, [&](const VolumeChangedEvent&) { ++volumeEvents; });
        page.click(QStringLiteral("enableReplayGainTile"));
        QVERIFY(waitUntil([&] { return page.view.find(QStringLiteral("preampSlider"), true); }));
        // Switching replay gain on posts an event of its own. Waiting for it here fixes the
        // baseline at 1, so that the drag alone accounts for whatever comes after.
        QTRY_COMPARE(volumeEvents, 1);

        QQuickItem* slider = page.view.get(QStringLiteral("preampSlider"));
        QCOMPARE(slider->property("from").toDouble(), -15.0);
        QCOMPARE(slider->property("to").toDouble(), 15.0);
        QCOMPARE(slider->property("stepSize").toDouble(), 0.1);

        const QRectF rect = QmlTestView::sceneRect(slider);
        const double y = rect.center().y();
        // The range is symmetric, so the drag starts at the middle, 0 dB, and ends 4 pixels short
        // of the right edge. The exact end value depends on the slider's geometry, so the next
        // line asks only for more than 10 dB and the later checks use the value that was stored.
        page.view.drag({rect.center().x(), y}, {rect.right() - 4, y}, 8, 10);
        QTRY_VERIFY(GlobalSettings::instance().replayGain.preAmplification > 10.0);
        const double released = GlobalSettings::instance().replayGain.preAmplification;
        // Checks that the value sits on a 0.1 step: 14.3 becomes 143 and comes back as 14.3,
        // whereas 14.27 would round to 14.3 and fail.
        QCOMPARE(std::round(released * 10) / 10, released);
        // each store posts one volume event: the moves stored nothing, the release once
        // the bus delivers in posting order: once a marker posted now arrives, every store has
        struct Marker {};
        bool drained = false;
        // Waiting for the counter to reach 2 would pass too early if a third event were still
        // queued; the marker shows that the queue before it is empty.
        Subscription marker = appEventBus().on<Marker>(this, [&](const Marker&) { drained = true; });
        appEventBus().fire(Marker{});
        QVERIFY(waitUntil([&] { return drained; }));
        // One event from the switch and one from the release; a store on each move would push the
        // count higher.
        QCOMPARE(volumeEvents, 2);
        QCOMPARE(page.textOf(QStringLiteral("preampValue")), QString::number(released, 'f', 1) + QStringLiteral(" dB"));

        // Both preferences share one flag: choosing track gain clears preferAlbumGain, which is
        // true by default.
        page.click(QStringLiteral("preferTrackTile"));
        page.restart();
        QCOMPARE(GlobalSettings::instance().replayGain.enable, true);
        QCOMPARE(GlobalSettings::instance().replayGain.preferAlbumGain, false);
        QCOMPARE(GlobalSettings::instance().replayGain.preAmplification, released);
    }

    void resetSetsTheGainBackToZero()
    {
        SettingsPageFixture page;
        // Set directly and before the page opens, so that the page is built with the gain section
        // showing and 3.5 dB in it.
        GlobalSettings::instance().replayGain.enable = true;
        GlobalSettings::instance().replayGain.preAmplification = 3.5;
        QVERIFY(page.open(QStringLiteral("ReplayGainSettingsPage")));
        QCOMPARE(page.textOf(QStringLiteral("preampValue")), QStringLiteral("3.5 dB"));
        page.click(QStringLiteral("resetPreampButton"));
        QTRY_COMPARE(page.textOf(QStringLiteral("preampValue")), QStringLiteral("0.0 dB"));
        // turning replay gain off hides the sections and keeps their values
        page.click(QStringLiteral("enableReplayGainTile"));
        QVERIFY(waitUntil([&] { return !page.view.find(QStringLiteral("preferSection"), true); }));
        page.restart();
        // A reset that changed only the label would bring 3.5 back here.
        QCOMPARE(GlobalSettings::instance().replayGain.preAmplification, 0.0);
        QCOMPARE(GlobalSettings::instance().replayGain.preferAlbumGain, true);
    }

    void theGestureAndPersonalizationSwitchesAreStored()
    {
        SettingsPageFixture page;
        QVERIFY(page.open(QStringLiteral("PersonalizationSettingsPage")));
        // no server: the home choice stays open
        QVERIFY(page.view.get(QStringLiteral("homeSuggestionTile"))->isEnabled());
        page.choose(QStringLiteral("homeSuggestionTile"), 1);
        page.click(QStringLiteral("alwaysShowTitleTile"));
        page.click(QStringLiteral("autoOpenPlayingPageTile"));
        page.click(QStringLiteral("doubleClickToPlayTile"));
        page.restart();
        // This reference is read again after the second restart below, so the test relies on
        // instance() returning the same object throughout.
        const GlobalSettings& s = GlobalSettings::instance();
        QCOMPARE(s.personalization.homeSuggestionType, HomeSuggestionType::album);
        QCOMPARE(s.personalization.showTitleInControlBar, true);
        // This switch starts on, unlike the other two, so its one click turns it off.
        QCOMPARE(s.personalization.autoOpenPlayingPage, false);
        QCOMPARE(s.personalization.doubleClickToPlay, true);

        QVERIFY(page.open(QStringLiteral("GestureSettingsPage")));
        page.click(QStringLiteral("doubleTapLyricTile"));
        page.restart();
        QCOMPARE(s.gesture.doubleTapBarLyric, true);
        // The cover switch was never clicked; it must stay off, which shows that the lyric tile
        // writes only its own key.
        QCOMPARE(s.gesture.doubleTapBarCover, false);
    }
};

// The class is declared in this .cpp file, so the moc output has to be included after it for
// Q_OBJECT to link.
QTEST_MAIN(TestPlaybackSettingsPages)
#include "tst_playback_settings_pages.moc"
