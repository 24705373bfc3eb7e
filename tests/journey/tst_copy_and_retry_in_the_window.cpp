// What the program's own window says while work is under way, against a fake Subsonic server on
// 127.0.0.1: while the first copy of the library runs, the home page says that the library is
// being copied (not "No Data" above "No more data"); a download whose transfer broke on the way
// shows on the download page as failed and to be tried again, not as waiting. The program starts
// in this process as its executable starts.
#include "journey_steps.h"
#include "program_in_process.h"

#include "app/router/app_router.h"
#include "fakes/subsonic/fake_subsonic_server.h"
#include "player/mpv/libmpv.h"
#include "server_sync/generated_library.h"
#include "settings/preference_store.h"
#include "support/answer_gate.h"
#include "support/log_capture.h"
#include "support/profile_writer.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

const QString kPassword = QStringLiteral("secret pass");

// The visible item of that name that a user sees.
QQuickItem* inSight(const WindowDriver& driver, const QString& objectName)
{
    for (QQuickItem* item : driver.findAll(objectName, true))
        if (WindowDriver::inSight(item))
            return item;
    return nullptr;
}

QString textInSight(const WindowDriver& driver, const QString& objectName)
{
    return textOf(inSight(driver, objectName));
}

} // namespace

class TestCopyAndRetryInTheWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<FakeSubsonicServer> m_server;
    std::shared_ptr<AnswerGate> m_copy = std::make_shared<AnswerGate>();
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<ProgramInProcess> m_program;

    WindowDriver& driver() { return m_program->driver; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        usePerUserFolders(m_home.path());
        qputenv("LANG", "en_US.UTF-8");
        QString error;
        QVERIFY2(loadLibmpv(&error), qPrintable(error));
        m_server = std::make_unique<FakeSubsonicServer>(QStringLiteral("ann"), kPassword, QStringLiteral("Velorin"));
        auto library = std::make_shared<GeneratedLibrary>();
        library->songs = 24;
        library->artists = 2;
        library->playlists = 0;
        serveGeneratedLibrary(*m_server, library);
        m_server->answer(QStringLiteral("getLyrics"), QByteArray("<lyrics/>"));
        // every transfer breaks off after its first bytes
        QByteArray audio(200000, '\x55');
        audio.replace(0, 3, "ID3");
        m_server->reply(QStringLiteral("stream"), FakeReply::ok(audio, "audio/mpeg").closeMidBody(4096));
        // the copy's songs wait
        m_copy->holding = true;
        m_server->hold(QStringLiteral("search3"), m_copy);
        PreferenceStore::instance().open();
        storeCurrentSubsonicServer(m_server->baseUrl(), kPassword, QStringLiteral("desk"));
        PreferenceStore::instance().close();

        m_log = std::make_unique<LogCapture>();
        m_program = std::make_unique<ProgramInProcess>();
        QVERIFY2(m_program->start(), "the main window did not show");
    }

    void cleanupTestCase()
    {
        m_copy->open();
        m_program.reset();
        m_log.reset();
        if (m_server)
            QVERIFY2(m_server->problems().isEmpty(), qPrintable(m_server->problems().join(u'\n')));
    }

    // The first start, its copy under way: the home page says so where its albums will stand,
    // and its end says it is loading. Once the copy is done the albums show.
    void homeSaysTheLibraryIsBeingCopied()
    {
        WindowDriver& d = driver();
        const QString copying = QStringLiteral("Copying the library to this computer...");
        QVERIFY2(waitUntil([&] { return !m_server->requests(QStringLiteral("search3")).isEmpty(); }, 60000),
                 qPrintable(m_log->dump().right(3000)));
        QVERIFY2(waitUntil([&] { return textInSight(d, QStringLiteral("homeNoData")) == copying; }, 30000),
                 qPrintable(QStringLiteral("the home page shows: ") + textInSight(d, QStringLiteral("homeNoData"))));
        QQuickItem* page = inSight(d, QStringLiteral("discoverView"));
        QVERIFY(page);
        QList<QQuickItem*> footers = WindowDriver::itemsWithText(page, QStringLiteral("Loading..."));
        QVERIFY2(!footers.isEmpty(), qPrintable(WindowDriver::visibleTexts(page).join(QStringLiteral(" | "))));
        QVERIFY(!WindowDriver::visibleTexts(page).contains(QStringLiteral("No Data")));
        QVERIFY(!WindowDriver::visibleTexts(page).contains(QStringLiteral("No more data")));

        m_copy->open();
        QVERIFY2(m_log->waitFor(QStringLiteral("服务器数据同步完成"), 60000), qPrintable(m_log->dump().right(3000)));
        QVERIFY2(waitUntil([&] { return inSight(d, QStringLiteral("homeCard_recentAdded_0")) != nullptr; }, 30000),
                 qPrintable(QStringLiteral("the home page shows: ") + WindowDriver::visibleTexts(page).join(QStringLiteral(" | "))));
        QVERIFY(!WindowDriver::visibleTexts(page).contains(copying));
    }

    // A song downloaded from its menu whose transfer breaks: its row says that it failed, why,
    // and that it will be tried again.
    void aDownloadThatFailedSaysItWillBeTriedAgain()
    {
        WindowDriver& d = driver();
        m_copy->open();
        QVERIFY2(m_log->waitFor(QStringLiteral("服务器数据同步完成"), 60000), qPrintable(m_log->dump().right(3000)));
        d.pointAndClick(d.get(QStringLiteral("sidebarEntry_1")));
        QQuickItem* row = nullptr;
        QVERIFY(waitUntil([&] { return (row = inSight(d, QStringLiteral("songRow_0"))) != nullptr; }, 30000));
        d.click(row, Qt::RightButton);
        QVERIFY(d.clickWhenShown(QStringLiteral("songMenuDownload")));
        QVERIFY(d.clickWhenShown(QStringLiteral("downloadStart")));
        QVERIFY(waitUntil([&] { return !inSight(d, QStringLiteral("downloadSettingsPanel")); }, 10000));
        d.pointAndClick(d.get(QStringLiteral("sidebarEntry_8")));
        QVERIFY(waitUntil([&] { return inSight(d, QStringLiteral("downloadStatus_0")) != nullptr; }, 20000));
        // the first try breaks off; the next is 5 s later
        const QString retrying = QStringLiteral("Failed, will try again: The transfer ended early: ");
        QStringList seen;
        QVERIFY2(waitUntil([&] {
                     const QString status = textInSight(d, QStringLiteral("downloadStatus_0"));
                     if (seen.isEmpty() || seen.last() != status)
                         seen << status;
                     return status.startsWith(retrying);
                 }, 60000),
                 qPrintable(seen.join(QStringLiteral(" | ")) + QLatin1Char('\n') + m_log->dump().right(2000)));
        d.savePng(QDir(qEnvironmentVariable("VELORIN_BUILD_DIR", QDir::tempPath())).filePath(QStringLiteral("download-retry.png")));
    }
};

int main(int argc, char** argv)
{
    // The program's own names, so the profile written here is the one it reads.
    QCoreApplication::setOrganizationName(QStringLiteral("Velorin"));
    QCoreApplication::setApplicationName(QStringLiteral("Velorin"));
    QApplication app(argc, argv);
    TestCopyAndRetryInTheWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_copy_and_retry_in_the_window.moc"
