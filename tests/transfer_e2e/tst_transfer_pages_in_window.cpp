// The transfer pages in the program's own window at its smallest size (1000x600), with its title
// bar, sidebar and player bar, in a network namespace of the test's own so that the receiver
// finds a LAN address. The sending page lists each server by its address and user, and the
// digits' "Digits Match" comes into view above the player bar where it can be pressed; the
// receiving page's prompt is never drawn over the QR code, and its buttons can be pressed.
#include "app_startup/startup_fixture.h"
#include "journey/program_in_process.h"
#include "lan_run.h"

#include "model/app_localizations.h"
#include "pages/navigation/page_router.h"
#include "app/router/app_router.h"
#include "components/toast/notification_list.h"
#include "components/toast/toast_center.h"
#include "server/config/music_service_config.h"
#include "settings/secret_box.h"
#include "support/network_namespaces.h"
#include "support/run_task.h"
#include "transfer/transfer_entry.h"
#include "transfer/transfer_peers.h"

#include <QApplication>
#include <QDir>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

constexpr auto kInside = "VELORIN_TRANSFER_WINDOW_INSIDE";
constexpr auto kSkip = "VELORIN_TRANSFER_WINDOW_SKIP";
const QString kReceiverAddress = QStringLiteral("100.64.78.2");

VethLan lan()
{
    return VethLan(QStringLiteral("ws"), QStringLiteral("100.64.78.1/24"), QStringLiteral("wr"), kReceiverAddress + QStringLiteral("/24"),
                   {QStringLiteral("default")});
}

// Two servers of one kind, told apart only by where they are and as whom.
QJsonObject twoSubsonicServers()
{
    const auto server = [](const QString& url, const QString& user) {
        auto credentials = std::make_shared<ServerCredentials>();
        credentials->username = user;
        credentials->password = QStringLiteral("pw");
        return ServerConfig::create(MusicServerType::subsonic, {HostInfo{url, true}}, {credentials});
    };
    const auto home = server(QStringLiteral("http://127.0.0.1:9/"), QStringLiteral("ann"));
    const auto office = server(QStringLiteral("http://127.0.0.1:10/"), QStringLiteral("bob"));
    MusicServiceConfig::Identity identity{"dev-1", "Velorin", "0.1.0", "desk", "Linux", "desk"};
    return MusicServiceConfig(identity, home->id(), {home, office}).toJson(JsonForm::stored);
}

QString textOf(const QQuickItem* item) { return item ? item->property("text").toString() : QString(); }

} // namespace

class TestTransferPagesInWindow : public QObject {
    Q_OBJECT

    // Where a page can be seen: between the page header's bottom and the player bar's top.
    QRectF pageView() const
    {
        const QQuickItem* bar = m_program->driver.get(QStringLiteral("playerBar"));
        const QRectF barRect = WindowDriver::sceneRect(bar);
        return QRectF(0, 0, m_program->window()->width(), barRect.top());
    }

    // Wholly on screen: in the window, above the player bar, and not hidden by a clip.
    bool onScreen(const QQuickItem* item) const
    {
        if (!item || !item->isVisible())
            return false;
        const QRectF rect = WindowDriver::sceneRect(item);
        return rect.width() > 0 && pageView().contains(rect);
    }

    void shot(const QString& name)
    {
        const QString dir = QDir(qEnvironmentVariable("VELORIN_BUILD_DIR", QDir::tempPath())).filePath(QStringLiteral("transfer-shots"));
        QDir().mkpath(dir);
        m_program->driver.savePng(QDir(dir).filePath(name + QStringLiteral(".png")));
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsSet(kSkip))
            QSKIP(qPrintable(QStringLiteral("network namespaces unavailable: ") + qEnvironmentVariable(kSkip)));
        qputenv("LANG", "en_US.UTF-8");
        m_fixture = std::make_unique<StartupFixture>();
        runTask(SecretBox::instance().open());
        m_fixture->store(QStringLiteral("music_server"), twoSubsonicServers());
        m_program = std::make_unique<ProgramInProcess>();
        QVERIFY2(m_program->start(), "the main window did not show");
        setAppLocale(QLocale(QStringLiteral("en")));
        m_program->window()->resize(1000, 600);
        QVERIFY(waitUntil([&] { return m_program->window()->size() == QSize(1000, 600); }));
    }

    void cleanupTestCase()
    {
        m_program.reset();
        m_fixture.reset();
    }

    void theSendPageListsServersAndShowsItsConfirmButton()
    {
        WindowDriver& d = m_program->driver;
        FakeReceiver fake;
        pageRouter().pushNamed(QStringLiteral("dataTransfer"), {}, senderPageQuery(fake.url(), QStringLiteral("FakeFalcon")));
        QVERIFY(waitUntil([&] { return textOf(d.find(QStringLiteral("pageTitle"), true)) == QStringLiteral("Send Data"); }));
        d.waitForFrame();
        // as the library list tells them apart
        QCOMPARE(textOf(d.find(QStringLiteral("transferServer_0Subtitle"), true)), QStringLiteral("127.0.0.1:9 · ann"));
        QCOMPARE(textOf(d.find(QStringLiteral("transferServer_1Subtitle"), true)), QStringLiteral("127.0.0.1:10 · bob"));
        d.pointAndClick(d.get(QStringLiteral("transferServer_1")));
        d.waitForFrame();
        QQuickItem* send = d.get(QStringLiteral("transferAction"));
        QVERIFY(waitUntil([&] { return send->isEnabled(); }));
        d.pointAndClick(send);
        // the digits come; the page brings their buttons into view
        QQuickItem* confirm = nullptr;
        const bool shown = waitUntil([&] {
            confirm = d.find(QStringLiteral("confirmDigits"), true);
            return onScreen(confirm) && onScreen(d.find(QStringLiteral("transferVerificationDigits"), true));
        }, 10000);
        QVERIFY2(shown, confirm ? qPrintable(QStringLiteral("Digits Match at %1,%2; the page ends at %3")
                                                 .arg(WindowDriver::sceneRect(confirm).top())
                                                 .arg(WindowDriver::sceneRect(confirm).bottom())
                                                 .arg(pageView().bottom()))
                                : "no Digits Match");
        // the picture after the scrolled page has been drawn
        d.waitForFrame();
        d.waitForFrame();
        shot(QStringLiteral("window-send-digits"));
        d.pointAndClick(confirm);
        QVERIFY(waitUntil([&] { return fake.posts() == 1; }));
        QVERIFY(fake.openedPost().has_value());
        // answered, the send says so and closes its page before anything else is opened here
        NotificationList* toasts = ToastCenter::instance().notifications();
        QVERIFY(waitUntil([&] {
            return toasts->rowCount() > 0
                && toasts->data(toasts->index(toasts->rowCount() - 1), NotificationList::MessageRole).toString()
                       == QStringLiteral("Sent Success");
        }));
        QCOMPARE(pageRouter().depth(), 1);
    }

    void theReceivePromptLeavesTheCodeAlone()
    {
        WindowDriver& d = m_program->driver;
        pageRouter().pushNamed(QStringLiteral("qrcodeServices"));
        QVERIFY(waitUntil([&] { return textOf(d.find(QStringLiteral("addressText"), true)).startsWith(QStringLiteral("http://")); }, 30000));
        const QString address = textOf(d.find(QStringLiteral("addressText"), true));
        QVERIFY2(address.startsWith(QStringLiteral("http://") + kReceiverAddress), qPrintable(address));
        QQuickItem* code = d.get(QStringLiteral("receiveQrCode"));
        QVERIFY(onScreen(code));

        TransferSender sender(helloNamed(QStringLiteral("BraveTiger"), QStringLiteral("999999")));
        sender.setPollIntervalMs(100);
        QVERIFY(runTask(sender.requestPairingCode(address)));
        Running<DataTransferState> poll(sender.pollPairingCode(address, 60));
        QVERIFY(waitUntil([&] { return onScreen(d.find(QStringLiteral("rejectButton"), true)); }));
        QTest::qWait(400); // the layer's fade
        const QRectF codeRect = WindowDriver::sceneRect(code);
        for (const char* part : {"consentText", "consentCheck", "acceptButton", "rejectButton"}) {
            QQuickItem* item = d.get(QString::fromLatin1(part));
            QVERIFY2(onScreen(item), part);
            QVERIFY2(!code->isVisible() || code->opacity() == 0 || !WindowDriver::sceneRect(item).intersects(codeRect), part);
        }
        QVERIFY(textOf(d.get(QStringLiteral("consentText"))).startsWith(QStringLiteral("BraveTiger")));
        shot(QStringLiteral("window-receive-prompt"));
        d.pointAndClick(d.get(QStringLiteral("rejectButton")));
        QVERIFY(waitUntil([&] { return poll.result.has_value(); }));
        QCOMPARE(*poll.result, DataTransferState::reject);
        // the code is back once no one is asked
        QVERIFY(waitUntil([&] { return code->isVisible() && code->opacity() == 1; }));
    }

private:
    std::unique_ptr<StartupFixture> m_fixture;
    std::unique_ptr<ProgramInProcess> m_program;
};

int main(int argc, char** argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Velorin"));
    QCoreApplication::setApplicationName(QStringLiteral("Velorin"));
    const LanRun run{kInside, kSkip, lan, nullptr, [](const VethLan& hosts) { return hosts.b.ns; },
                     [](const VethLan&) { return QStringList{}; }};
    return runOnLan(argc, argv, run, [&] {
        QApplication app(argc, argv);
        TestTransferPagesInWindow test;
        return QTest::qExec(&test, argc, argv);
    });
}

#include "tst_transfer_pages_in_window.moc"
