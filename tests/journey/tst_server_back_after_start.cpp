// The server is down when the program starts, and comes back while the network stays up. The
// program's own window says that the server cannot be reached, the program looks again by itself,
// and once the server answers the library (with an album the server gained meanwhile) arrives
// and a play is reported to the server. The program starts in this process as its executable starts.
#include "journey_steps.h"
#include "program_in_process.h"

#include "database/song_row.h"
#include "integration_supysonic/supysonic_server.h"
#include "player/queue/library_item_changed_event.h"
#include "settings/preference_store.h"
#include "support/log_capture.h"
#include "support/profile_writer.h"
#include "support/qml_problems.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

const QString kPassword = QStringLiteral("secret pass");

QStringList shownSongTitles(const WindowDriver& driver)
{
    QStringList titles;
    for (QQuickItem* title : driver.findAll(QStringLiteral("songTileTitle"), true))
        if (WindowDriver::inSight(title))
            titles << textOf(title);
    titles.sort();
    return titles;
}

} // namespace

class TestServerBackAfterStart : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        usePerUserFolders(m_home.path());
        qputenv("LANG", "en_US.UTF-8");
    }

    void aServerThatComesBackIsFoundSyncedAndToldOfPlays()
    {
        // Songs long enough for a play report (a quarter of the song).
        const QList<SupysonicServer::Track> tracks{
            {QStringLiteral("A/One/01.mp3"), QStringLiteral("Morning Tide"), QStringLiteral("Ann"), QStringLiteral("One"), 1, 2019, false, 12},
            {QStringLiteral("A/One/02.mp3"), QStringLiteral("Harbor Lights"), QStringLiteral("Ann"), QStringLiteral("One"), 2, 2019, false, 12},
        };
        const SupysonicServer::Track gained{QStringLiteral("C/Three/01.mp3"), QStringLiteral("New Arrival"),
                                            QStringLiteral("Cy"), QStringLiteral("Three"), 1, 2024, false, 12};
        SupysonicServer supysonic;
        QVERIFY2(supysonic.start(tracks, QStringLiteral("ann"), kPassword), qPrintable(supysonic.error()));
        PreferenceStore::instance().open();
        storeCurrentSubsonicServer(supysonic.baseUrl(), kPassword, QStringLiteral("desk"));
        PreferenceStore::instance().close();
        supysonic.stop();

        LogCapture log;
        QmlProblems problems;
        ProgramInProcess program;
        QVERIFY2(program.start(), "the main window did not show");
        WindowDriver& d = program.driver;
        const auto badgeShown = [&] { return WindowDriver::inSight(d.find(QStringLiteral("offlineBadge"), true)); };

        // The network is up, the server is not: the window says so.
        QVERIFY2(waitUntil([&] { return badgeShown() && textOf(d.find(QStringLiteral("offlineBadgeText"))) == QLatin1String("Cannot reach the server"); },
                           60000),
                 qPrintable(QStringLiteral("no word of the server in the window; the log:\n") + log.dump()));
        // Nothing was synchronised from a server that did not answer.
        QVERIFY2(!log.contains(QStringLiteral("服务器数据同步完成")), qPrintable(log.dump()));

        // The server comes back with an album more; the program finds it by itself (its first
        // looks are 5, 10 and 20 s apart) and fetches the library.
        QVERIFY2(supysonic.restart({gained}, QStringLiteral("ann"), kPassword), qPrintable(supysonic.error()));
        QVERIFY2(waitUntil([&] { return !badgeShown(); }, 90000),
                 qPrintable(QStringLiteral("the badge stayed; the log:\n") + log.dump()));
        QVERIFY2(log.waitFor(QStringLiteral("服务器数据同步完成"), 90000), qPrintable(log.dump()));
        d.pointAndClick(d.get(QStringLiteral("sidebarEntry_1")));
        const QStringList all{QStringLiteral("Harbor Lights"), QStringLiteral("Morning Tide"), QStringLiteral("New Arrival")};
        QVERIFY2(waitUntil([&] { return shownSongTitles(d) == all; }, 30000),
                 qPrintable(QStringLiteral("the Songs page shows: ") + shownSongTitles(d).join(QStringLiteral(", "))));

        // A play of the new song is reported to the server, and the server takes the report.
        QObject owner;
        QStringList counted;
        auto played = appEventBus().on<LibraryItemChangedEvent>(&owner, [&](const LibraryItemChangedEvent& e) {
            if (e.song && e.song->playCount > 0)
                counted << e.song->title;
        });
        QQuickItem* row = nullptr;
        for (QQuickItem* title : d.findAll(QStringLiteral("songTileTitle"), true))
            if (WindowDriver::inSight(title) && textOf(title) == QLatin1String("New Arrival"))
                row = title;
        QVERIFY(row);
        d.pointAndClick(row);
        QVERIFY2(waitUntil([&] { return counted.contains(QStringLiteral("New Arrival")); }, 60000),
                 qPrintable(QStringLiteral("no play was counted; the log:\n") + log.dump()));
        QVERIFY2(!log.contains(QStringLiteral("上报播放失败："), true), qPrintable(log.dump()));

        d.waitForFrame();
        const QStringList messages = problems.take();
        QVERIFY2(messages.isEmpty(), qPrintable(QStringLiteral("QML problems:\n") + messages.join(u'\n')));
    }
};

int main(int argc, char** argv)
{
    // The program's own names, so the profile written here is the one it reads.
    QCoreApplication::setOrganizationName(QStringLiteral("Velorin"));
    QCoreApplication::setApplicationName(QStringLiteral("Velorin"));
    QApplication app(argc, argv);
    TestServerBackAfterStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_server_back_after_start.moc"
