// A server the user trusted by its certificate now shows another one, and the program meets it
// as it starts: the sign-in is refused and the program's own window says so, with the new
// certificate's fingerprint. The program starts in this process as its executable starts.
#include "program_in_process.h"

#include "fakes/tls/tls_fake_server.h"
#include "server/http/certificate_trust.h"
#include "settings/preference_store.h"
#include "support/profile_writer.h"
#include "support/qml_problems.h"
#include "support/run_task.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

class TestChangedCertificateNotice : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        usePerUserFolders(m_home.path());
        qputenv("LANG", "en_US.UTF-8");
    }

    void aPinnedServerShowingAnotherCertificateIsToldInTheWindow()
    {
        const SelfSignedIdentity trusted = makeSelfSignedIdentity(m_home.path(), QStringLiteral("home-server"));
        const SelfSignedIdentity presented = makeSelfSignedIdentity(m_home.path(), QStringLiteral("impostor"));
        QVERIFY(!trusted.isNull() && !presented.isNull());
        TlsFakeServer server(presented);
        const QUrl url(server.baseUrl() + QLatin1Char('/'));

        // The profile a user has who signed in while the server showed the trusted certificate.
        certificateTrust().setPins(QStringLiteral("S1"), {{certificateOrigin(url), certificateSha256(trusted.certificate)}});
        PreferenceStore::instance().open();
        storeCurrentSubsonicServer(url.toString(), QStringLiteral("pw"), QStringLiteral("cert"));
        PreferenceStore::instance().close();
        certificateTrust().clear();

        QmlProblems problems;
        ProgramInProcess program;
        QVERIFY2(program.start(), "the main window did not show");
        QQuickItem* notice = nullptr;
        QVERIFY2(waitUntil([&] { return (notice = program.driver.find(QStringLiteral("certificateChangedNotice"), true)) != nullptr; },
                           60000),
                 "no notice in the window");
        const QString message = program.driver.find(QStringLiteral("certificateChangedMessage"), true)->property("text").toString();
        QVERIFY2(message.contains(certificateOrigin(url)), qPrintable(message));
        // shown sixteen bytes a line
        const QString fingerprint = program.driver.find(QStringLiteral("certificateChangedFingerprint"), true)->property("text").toString();
        QCOMPARE(fingerprint.split(QLatin1Char('\n')).join(QLatin1Char(':')), certificateSha256(presented.certificate));
        // nothing was sent to the server that showed the other certificate
        QVERIFY(server.requests().isEmpty());
        // made and shown without one QML warning
        program.driver.waitForFrame();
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
    TestChangedCertificateNotice test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_changed_certificate_notice.moc"
