// "Use This Library" on another server, as a user does it in the program's own window over a
// library synced from a real Subsonic server, while a song with a lyric plays: the emptied queue
// takes the song's lyric line and time off the player bar, the sidebar answers its first click,
// and the library list tells two servers of one kind apart. The program runs in a process of
// its own (this binary again); the server runs here.
#include "layout_runner.h"
#include "walk_library.h"
#include "walk_program.h"

#include "journey/journey_steps.h"

#include "app/router/app_router.h"
#include "app/shell/shell_context.h"
#include "base/event_bus.h"
#include "model/background_task_event.h"
#include "components/popup/popup_layer_controller.h"
#include "player/player_service.h"
#include "player/queue_control.h"
#include "server/config/music_service_config.h"
#include "server/config/server_config.h"
#include "server/config/server_config_list.h"
#include "server/music_service_manager.h"
#include "support/run_task.h"

#include <QDir>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

class LibrarySwitch : public QObject {
    Q_OBJECT

    WalkProgram m_program;

    WindowDriver& d() { return m_program.driver(); }
    QString shown(const char* objectName) { return d().shownText(QString::fromLatin1(objectName)); }
    QString bar() { return shown("marqueeFirst") + QStringLiteral(" | ") + shown("marqueeSecond") + QStringLiteral(" | ") + shown("timeLine"); }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_program.start(false, &error), qPrintable(error));
        // a second Subsonic server without an alias beside the one in use, at another address
        // and for another user (its address answers nothing)
        auto credentials = std::make_shared<ServerCredentials>();
        credentials->username = QStringLiteral("bo");
        credentials->password = QStringLiteral("pw");
        ServerConfig::Options options;
        options.id = QStringLiteral("S2");
        MusicServiceConfig* config = musicServiceManager().configuration();
        QVERIFY(config);
        addServer(*config, ServerConfig::create(MusicServerType::subsonic, {HostInfo{QStringLiteral("http://127.0.0.1:9/"), true}},
                                                {credentials}, options));
    }

    void useThisLibrary()
    {
        // the song with a lyric plays until its first line shows on the bar
        const AlbumRow album = m_program.rows().album(QStringLiteral("One"));
        QString error;
        QVERIFY2(m_program.playAndPause(album, QStringLiteral("Morning Tide"), &error), qPrintable(error));
        PlayerService& player = PlayerService::instance();
        runTask(player.activePlayer()->play(), 10000);
        const QString line = QString::fromLatin1(WalkLibrary::kLyricLine);
        QVERIFY2(waitUntil([&] { return bar().contains(line) && !shown("timeLine").startsWith(QLatin1String("00:00 /")); }, 30000),
                 qPrintable(bar()));

        m_program.router().pushNamed(QStringLiteral("librarySettings"), {{QStringLiteral("id"), QStringLiteral("S2")}});
        QVERIFY2(d().clickWhenShown(QStringLiteral("useThisLibrary")), "the other library's page has no Use This Library");
        QVERIFY2(d().clickWhenShown(QStringLiteral("confirmButton"), 20000), "no return-home question");
        QVERIFY(waitUntil([&] { return m_program.router().depth() == 1 && !PopupLayer::instance().isVisible(); }, 10000));
        QCOMPARE(musicServiceManager().configuration()->currentServerId.value_or(QString()), QStringLiteral("S2"));
        QVERIFY(!player.queueController()->currentItem());

        // nothing of the old song on the bar, also after the paused player reported its place
        QVERIFY2(waitUntil([&] { return shown("timeLine").startsWith(QLatin1String("00:00 / 00:00")); }, 10000), qPrintable(bar()));
        processEvents(1500);
        QVERIFY2(!bar().contains(line) && shown("timeLine").startsWith(QLatin1String("00:00 / 00:00")), qPrintable(bar()));

        // the first click on the sidebar opens its page, also when the new library's data comes
        // in between the press and the release (a finished sync redraws the sidebar's status)
        QQuickWindow* window = m_program.window();
        const QPoint at = WindowDriver::sceneRect(d().getShown(QStringLiteral("sidebarEntry_2"))).center().toPoint();
        QTest::mouseMove(window, at);
        d().waitForFrame();
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
        QSignalSpy redrawn(&ShellContext::instance().sidebar(), &SidebarController::changed);
        appEventBus().fire(BackgroundTaskEvent{BackgroundTaskType::loadingData, false});
        QVERIFY(waitUntil([&] { return !redrawn.isEmpty(); }, 10000));
        d().waitForFrame();
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY2(waitUntil([&] { return m_program.router().top().page == QLatin1String("AlbumsPage"); }, 10000),
                 qPrintable(m_program.router().top().page));
    }

    // Two Subsonic rows, each with its address and user under the name.
    void theListTellsTheServersApart()
    {
        m_program.router().pushNamed(QStringLiteral("libraryListSettings"));
        const QString address = QUrl(musicServiceManager().configuration()->servers().front()->hosts.first().url).authority();
        QVERIFY2(m_program.waitForTexts({address + QStringLiteral(" · ann"), QStringLiteral("127.0.0.1:9 · bo")}),
                 qPrintable(m_program.pageTexts().join(QStringLiteral(" | "))));
        // pictures of the list for a person to look at
        const QString folder = QDir(qEnvironmentVariable("VELORIN_BUILD_DIR", QDir::tempPath())).filePath(QStringLiteral("journey-shots"));
        QDir().mkpath(folder);
        for (const bool dark : {false, true}) {
            m_program.setDark(dark);
            settledGrab(d()).save(QDir(folder).filePath(dark ? QStringLiteral("library-list-dark.png") : QStringLiteral("library-list-light.png")));
        }
        m_program.setDark(false);
    }
};

int main(int argc, char** argv)
{
    LayoutRuns runs;
    runs.runs = {QStringLiteral("desktop")};
    return runLayouts(argc, argv, runs, [](const QString&) { return std::make_unique<LibrarySwitch>(); });
}

#include "tst_library_switch.moc"
