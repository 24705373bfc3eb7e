#include "app/router/app_router.h"
#include "app/shell/full_screen_player_flag.h"
#include "app/startup/init_globals.h"
#include "app_startup/startup_fixture.h"
#include "database/local_song_store.h"
#include "database/schema.h"
#include "database/song_store.h"
#include "integration_supysonic/supysonic_server.h"
#include "journey/program_in_process.h"
#include "lyrics/desktop_lyric/desktop_lyric_sync.h"
#include "lyrics/desktop_lyric/overlay_process.h"
#include "player/mpv/libmpv.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"
#include "player/to_queue_item.h"
#include "settings/player_settings.h"
#include "settings/secret_box.h"
#include "lyrics/translation/translate_lrc.h"
#include "settings/custom_api_settings.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/shown_messages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

const QString kSidecar = QStringLiteral("[00:00.50]Morning tide is rising\n[00:03.00]Over the grey stones\n"
                                        "[00:06.00]Into the harbour light\n");

// Whether the program's desktop-lyric overlay runs as its own process now.
bool overlayRunning()
{
    const auto* overlay = QCoreApplication::instance()->findChild<OverlayProcess*>();
    return overlay && overlay->process() && overlay->process()->state() != QProcess::NotRunning;
}

bool isInside(const QQuickItem* item, const QQuickItem* ancestor)
{
    for (const QQuickItem* at = item; at; at = at->parentItem())
        if (at == ancestor)
            return true;
    return false;
}

bool overlayUp()
{
    return programDesktopLyricSync() && programDesktopLyricSync()->overlayShown() && overlayRunning();
}

bool overlayDown()
{
    return programDesktopLyricSync() && !programDesktopLyricSync()->overlayShown() && !overlayRunning();
}

} // namespace

// A lyric the server keeps beside the song reaches the now-playing page of the program's own
// window: the song has no lyric of its own, so the lyric search asks the server.
class TestLyricsInWindow : public QObject {
    Q_OBJECT

    SupysonicServer supysonic;
    std::unique_ptr<StartupFixture> fixture;
    std::unique_ptr<ProgramInProcess> program;

    PlayQueueController& controller() { return *qobject_cast<PlayQueueController*>(PlayerService::instance().queueController()); }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(loadLibmpv(&error), qPrintable(error));
        const QList<SupysonicServer::Track> tracks{
            {QStringLiteral("A/One/01.mp3"), QStringLiteral("Morning Tide"), QStringLiteral("Ann"), QStringLiteral("One"), 1, 2019, false, 30},
        };
        QVERIFY2(supysonic.start(tracks, "ann", "secret pass"), qPrintable(supysonic.error()));
        // supysonic answers getLyrics with the text file beside the track
        QFile sidecar(QDir(supysonic.libraryPath()).filePath(QStringLiteral("A/One/01.txt")));
        QVERIFY(sidecar.open(QIODevice::WriteOnly));
        sidecar.write(kSidecar.toUtf8());
        sidecar.close();

        fixture = std::make_unique<StartupFixture>();
        // the desktop lyric was left on; the program starts its overlay from its own folder
        PlayerSettings player;
        player.enableDesktopLyric = true;
        fixture->store(QStringLiteral("player_settings"), player.toJson());
        // Google translation, at an address nothing answers
        CustomApiSettings customApi;
        customApi.translationType = TranslationType::google;
        customApi.googleTranslateUrl = QStringLiteral("http://127.0.0.1:9/translate_a/single");
        fixture->store(QStringLiteral("custom_api"), customApi.toJson());
        const QString overlay = qEnvironmentVariable("VELORIN_BUILD_DIR") + QStringLiteral("/src/velorin-lyric-overlay");
        QVERIFY2(QFileInfo(overlay).isExecutable(), "velorin-lyric-overlay is not built");
        const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("velorin-lyric-overlay"));
        if (!QFileInfo::exists(beside))
            QVERIFY(QFile::link(overlay, beside));
        runTask(SecretBox::instance().open());
        fixture->store(QStringLiteral("music_server"), supysonic.musicServerRecord("ann", "secret pass"));

        program = std::make_unique<ProgramInProcess>();
        QVERIFY2(program->start(), "the main window did not show");
        // signed in, players made and the library copied
        QVERIFY2(waitUntil([] {
            if (!PlayerService::instance().ready() || !appDatabase())
                return false;
            const SqlRows rows = runTask(appDatabase()->rawQuery(QStringLiteral("SELECT _id FROM song")));
            return rows.size() == 1;
        }, 180000), qPrintable(fixture->log.dump()));
    }

    void cleanupTestCase()
    {
        if (PlayerService::instance().ready())
            runTask(PlayerService::instance().activePlayer()->pause());
        program.reset();
        fixture.reset();
    }

    void serverLyricInTheLyricView()
    {
        const SqlRows rows = runTask(appDatabase()->rawQuery(QStringLiteral("SELECT _id FROM song")));
        const std::optional<SongRow> row = runTask(songById(rows.first().value("_id").toString()));
        QVERIFY(row);
        QVERIFY(!row->lyric);
        runTask(controller().playPlayQueue(PlayQueue({toQueueItem(*row)}, 0, QStringLiteral("lyrics"), PlayMode::all, {})));
        AppRouter::instance().push(QStringLiteral("/now_playing"));

        QStringList seen;
        const bool shown = waitUntil([&] {
            QQuickItem* reader = program->driver.find(QStringLiteral("lyricReader"), true);
            seen = reader ? WindowDriver::visibleTexts(reader) : QStringList();
            return seen.contains(QStringLiteral("Over the grey stones"));
        }, 60000);
        QVERIFY2(shown, qPrintable(seen.join(" | ") + "\n" + fixture->log.dump()));
        // the lyric the search found is kept as the song's saved lyric
        const std::optional<LocalSongRow> local = runTask(localSongById(row->rowKey));
        QVERIFY(local && local->savedLyrics);
        QVERIFY(local->savedLyrics->contains(QStringLiteral("Morning tide is rising")));
        // the program's own lyric-line step follows the playback position
        std::optional<CurrentLyricLine> sung;
        QObject context;
        QObject::connect(&PlayerService::instance(), &PlayerService::lyricLineChanged, &context,
                         [&](const std::optional<CurrentLyricLine>& line) { if (line && line->text) sung = line; });
        runTask(PlayerService::instance().activePlayer()->play());
        QVERIFY2(waitUntil([&] { return sung.has_value(); }, 30000), qPrintable(fixture->log.dump()));
        QCOMPARE(sung->songId, row->rowKey);
        // and start-up joined the desktop lyric to the player
        QVERIFY(startupHooks().startDesktopLyricSync);
        const QDir shots(qEnvironmentVariable("VELORIN_BUILD_DIR") + QStringLiteral("/lyric-overlay-shots"));
        shots.mkpath(QStringLiteral("."));
        program->driver.savePng(shots.filePath(QStringLiteral("now-playing-server-lyric.png")));
    }

    // "Translate Lyrics" from the lyric view's menu with the translation service out of reach:
    // the window says once that nothing came back, the lyric stays as it was, and a second try
    // asks the service again.
    void aTranslationThatGetsNothingSaysSo()
    {
        WindowDriver& d = program->driver;
        // the view on top: the full-screen player, which a start opened over the page
        QQuickItem* top = d.find(QStringLiteral("fullScreenPlayer"), true);
        if (!top)
            top = d.getShown(QStringLiteral("nowPlayingPage"));
        QVERIFY(top);
        const auto inTop = [&](const QString& name) -> QQuickItem* {
            for (QQuickItem* item : d.findAll(name, true))
                if (isInside(item, top))
                    return item;
            return nullptr;
        };
        QVERIFY(waitUntil([&] { return WindowDriver::inSight(inTop(QStringLiteral("lrcBadge"))); }, 30000));
        QQuickItem* reader = inTop(QStringLiteral("lyricReader"));
        QVERIFY(reader);
        const QStringList before = WindowDriver::visibleTexts(reader);
        QVERIFY(before.contains(QStringLiteral("Over the grey stones")));
        for (int attempt = 1; attempt <= 2; ++attempt) {
            ShownMessages shown;
            LogCapture log;
            d.pointAndClick(inTop(QStringLiteral("lrcBadge")));
            QVERIFY(d.clickWhenShown(QStringLiteral("translateLyricsItem")));
            QVERIFY2(waitUntil([&] { return shown.texts.contains(translationGotNothingText()); }, 60000),
                     qPrintable(shown.texts.join(QStringLiteral(" | ")) + QLatin1Char('\n') + log.dump()));
            QVERIFY(waitUntil([&] { return !WindowDriver::inSight(inTop(QStringLiteral("lyricTranslating"))); }, 10000));
            processEvents(1000);
            QCOMPARE(shown.texts, QStringList{translationGotNothingText()});
            // every line was sent, and every one failed
            QCOMPARE(log.count(QStringLiteral("歌词API异常："), true), 3);
            QCOMPARE(WindowDriver::visibleTexts(reader), before);
        }
        const QDir shots(qEnvironmentVariable("VELORIN_BUILD_DIR") + QStringLiteral("/lyric-overlay-shots"));
        program->driver.savePng(shots.filePath(QStringLiteral("translation-got-nothing.png")));
    }

    // The desktop lyric left on, a song playing: with the window in front the overlay stays
    // closed; it shows while the window is minimised and closes when it comes back; the lyric
    // settings page shows it in front, and leaving the page closes it.
    void theDesktopLyricFollowsTheWindow()
    {
        QQuickWindow* window = program->window();
        AppRouter::instance().pop();
        // the song started opened the full-screen player, as its setting asks: the user closes it
        FullScreenPlayerFlag::instance().closeFullScreenPlayer();
        PlayerBackend* active = PlayerService::instance().activePlayer();
        QVERIFY(active);
        if (!active->isPlaying())
            runTask(active->play());
        QVERIFY(waitUntil([&] { return active->isPlaying(); }, 30000));
        processEvents(1000);
        QVERIFY2(overlayDown(), "the overlay is up in front of the window");

        window->showMinimized();
        QVERIFY2(waitUntil(overlayUp, 30000), qPrintable(fixture->log.dump()));
        window->showNormal();
        window->requestActivate();
        QVERIFY2(waitUntil(overlayDown, 30000), "the overlay stayed up with the window back in front");

        AppRouter::instance().push(QStringLiteral("/settings/lyrics"));
        QVERIFY2(waitUntil(overlayUp, 30000), "the lyric settings page shows no overlay");
        // out of sight and back with the page open: the preview stays
        window->showMinimized();
        processEvents(500);
        window->showNormal();
        window->requestActivate();
        processEvents(500);
        QVERIFY(overlayUp());
        AppRouter::instance().pop();
        QVERIFY2(waitUntil(overlayDown, 30000), "the overlay stayed up after the settings page closed");
    }
};

int main(int argc, char** argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Velorin"));
    QCoreApplication::setApplicationName(QStringLiteral("Velorin"));
    QApplication app(argc, argv);
    TestLyricsInWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lyrics_in_window.moc"
