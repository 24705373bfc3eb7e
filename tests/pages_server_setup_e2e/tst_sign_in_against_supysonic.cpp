#include "integration_supysonic/supysonic_server.h"
#include "pages_server_setup/setup_page_fixture.h"
#include "pages_server_setup/sign_in_steps.h"

#include "components/icons/app_icons.h"
#include "pages/library/library_management_controller.h"
#include "pages/server_setup/sign_in_page_controller.h"
#include "server/config/server_config.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

const QString kUser = QStringLiteral("ann");
const QString kPassword = QStringLiteral("Sup3r secret");

} // namespace

// The sign-in page, clicked and typed, against a real Subsonic server.
class TestSignInAgainstSupysonic : public QObject {
    Q_OBJECT

    std::unique_ptr<SupysonicServer> supysonic;

    QString bareAddress() const { return QUrl(supysonic->baseUrl()).authority(); }

private slots:
    void initTestCase()
    {
        supysonic = std::make_unique<SupysonicServer>();
        const QList<SupysonicServer::Track> tracks{
            {QStringLiteral("Ann/One/01.mp3"), QStringLiteral("First"), QStringLiteral("Ann"), QStringLiteral("One"), 1},
        };
        QVERIFY2(supysonic->start(tracks, kUser, kPassword), qPrintable(supysonic->error()));
    }

    void cleanupTestCase() { supysonic.reset(); }

    // An address without a scheme: both candidates are offered, the chosen one is assembled,
    // the server answers and is stored as the current one.
    void bareAddressSignsInThroughTheChosenCandidate()
    {
        SetupPageFixture f;
        LogCapture logs;
        QVERIFY(f.loadShell());
        QVERIFY(openForm(f, QStringLiteral("Subsonic")));
        typeForm(f, QStringLiteral("hostFieldInput"), bareAddress(), kUser, kPassword);
        f.click(QStringLiteral("loginButton"));
        QVERIFY(waitForState(f, QStringLiteral("selectHost")));
        QCOMPARE(pageController(f)->candidateUrls(),
                 (QStringList{QStringLiteral("http://") + bareAddress(), QStringLiteral("https://") + bareAddress()}));
        f.click(QStringLiteral("loginUrl_0"));
        f.click(QStringLiteral("loginUrlLogin"));
        QVERIFY2(waitForState(f, QStringLiteral("success"), 30000), qPrintable(pageController(f)->resultText()));
        QVERIFY(logs.contains(QStringLiteral("组装访问地址：") + supysonic->baseUrl()));
        QCOMPARE(f.textOf(QStringLiteral("resultTitle")), QStringLiteral("Login Success"));
        f.click(QStringLiteral("resultButton"));
        QVERIFY(waitUntil([&] { return !f.setupShown(); }));

        QCOMPARE(int(f.config->servers().size()), 1);
        const auto stored = f.config->servers().front();
        QCOMPARE(f.config->currentServerId, std::optional<QString>(stored->id()));
        QCOMPARE(stored->hosts.first().url, supysonic->baseUrl());
        QVERIFY2(!logs.dump().contains(kPassword), "the password reached the log");
    }

    // Enter in the password field signs in, as the button does; the success mark is a glyph of
    // the icon font (an emoji shows as an empty box without an emoji font). The new server's
    // library page then shows the version its refresh read, though the scan status is refused
    // while supysonic's scanner is not running.
    void enterSignsInAndTheLibraryPageIsFilled()
    {
        SetupPageFixture f;
        QVERIFY(f.loadShell());
        QVERIFY(openForm(f, QStringLiteral("Subsonic")));
        typeForm(f, QStringLiteral("hostFieldInput"), supysonic->baseUrl(), kUser, kPassword);
        f.typeInto(QStringLiteral("passwordFieldInput"), QString());
        f.view.pressKey(Qt::Key_Return);
        QVERIFY2(waitForState(f, QStringLiteral("success"), 30000), qPrintable(pageController(f)->resultText()));
        QQuickItem* mark = f.view.get(QStringLiteral("resultMark"));
        QVERIFY(mark);
        QCOMPARE(mark->property("text").toString(), AppIcons::checkCircle());
        QCOMPARE(mark->property("font").value<QFont>().family(), AppIcons::fontFamily());
        f.click(QStringLiteral("resultButton"));
        QVERIFY(waitUntil([&] { return !f.setupShown(); }));

        LibraryManagementController page;
        page.setServerId(f.config->servers().front()->id());
        QVERIFY2(waitUntil([&] { return !page.serverHeader().endsWith(QStringLiteral("Unknown")); }, 30000),
                 qPrintable(page.serverHeader()));
    }

    // What the real server answers to a bad sign-in reaches the result panel.
    void failuresShowTheirText_data()
    {
        QTest::addColumn<QString>("path");      // added to the server's address
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");  // the text under "Login Failed"
        // as the server words it
        QTest::newRow("wrong password") << "" << "not the password" << "Wrong username or password.";
        // a page of the server that is not its API
        QTest::newRow("not a music server") << "static/nothing/" << kPassword << "Not found";
    }
    void failuresShowTheirText()
    {
        QFETCH(QString, path);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        SetupPageFixture f;
        QVERIFY(f.loadShell());
        QVERIFY(openForm(f, QStringLiteral("Subsonic")));
        typeForm(f, QStringLiteral("hostFieldInput"), supysonic->baseUrl() + path, kUser, password);
        f.click(QStringLiteral("loginButton"));
        QVERIFY(waitForState(f, QStringLiteral("fail"), 30000));
        QCOMPARE(f.textOf(QStringLiteral("resultTitle")), QStringLiteral("Login Failed"));
        const QString text = f.textOf(QStringLiteral("resultText"));
        QCOMPARE(text, expected);
        QVERIFY(f.config->servers().empty());
    }
};

QTEST_MAIN(TestSignInAgainstSupysonic)
#include "tst_sign_in_against_supysonic.moc"
