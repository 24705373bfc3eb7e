// A trusted server that shows another certificate is refused; the user hears of it in the window,
// with the new certificate's fingerprint, and once per certificate.

#include "app/certificate_notice/certificate_change_notice.h"
#include "components/popup/popup_layer_controller.h"
#include "fakes/tls/tls_fake_server.h"
#include "server/http/certificate_trust.h"
#include "server/http/http_client.h"
#include "server/http/http_error.h"
#include "support/run_task.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// Asks `url` and waits until the request has failed.
void askAndFail(HttpClient& client, const QUrl& url)
{
    // QFAIL and QCOMPARE return from this helper only, so a failure here is recorded while the
    // calling test runs on.
    try {
        runTask(client.get(url));
        QFAIL("the refused certificate got through");
    } catch (const HttpError& e) {
        QCOMPARE(e.kind(), HttpErrorKind::badCertificate);
    }
}

} // namespace

class TestCertificateNotice : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        // The pins and the popup layer are shared by the tests of this program, so what one test
        // leaves behind would reach the next. The wait allows for a layer that does not vanish at
        // once.
        certificateTrust().clear();
        PopupLayer::instance().hide();
        QTRY_VERIFY(!PopupLayer::instance().isVisible());
    }

    void aChangedCertificateIsToldInTheWindowOnce()
    {
        QTemporaryDir dir;
        const SelfSignedIdentity own = makeSelfSignedIdentity(dir.path(), QStringLiteral("home-server"));
        const SelfSignedIdentity other = makeSelfSignedIdentity(dir.path(), QStringLiteral("impostor"));
        QVERIFY(!own.isNull() && !other.isNull());
        TlsFakeServer server(own);
        const QUrl url(server.baseUrl() + QStringLiteral("/rest/ping"));
        // Pins the first identity for this origin, which makes the later swap a change of a
        // trusted certificate and not a first meeting.
        certificateTrust().setPins(QStringLiteral("s1"), {{certificateOrigin(url), certificateSha256(own.certificate)}});
        PopupLayerController& layer = PopupLayer::instance();
        CertificateChangeNotice notice(appEventBus(), layer);
        int shown = 0;
        connect(&layer, &PopupLayerController::contentChanged, this, [&] {
            if (layer.content() == QVariant(QStringLiteral("CertificateChangedNotice")))
                ++shown;
        });

        // From here on the server shows a certificate whose fingerprint differs from the pinned
        // one.
        server.setIdentity(other);
        HttpClient client;
        // Two requests meet the same wrong certificate, yet the count below must be 1: the second
        // refusal tells the user nothing new.
        askAndFail(client, url);
        askAndFail(client, url);
        appEventBus().drain();
        QTRY_COMPARE(shown, 1);
        const QVariantMap properties = layer.contentProperties();
        // The fingerprint must be that of the certificate now shown, not of the pinned one.
        QCOMPARE(properties.value(QStringLiteral("fingerprint")).toString(), certificateSha256(other.certificate));
        QVERIFY2(properties.value(QStringLiteral("message")).toString().contains(certificateOrigin(url)),
                 qPrintable(properties.value(QStringLiteral("message")).toString()));
        QVERIFY(layer.isCentred());
        // The refusal came before any request was sent, so the ping never reached the server.
        QVERIFY(server.requests().isEmpty());
    }

    // A certificate nobody trusted is the sign-in's question, not a warning.
    void anUnpinnedServerIsNoNotice()
    {
        QTemporaryDir dir;
        const SelfSignedIdentity own = makeSelfSignedIdentity(dir.path(), QStringLiteral("home-server"));
        QVERIFY(!own.isNull());
        // Nothing is pinned for this server, so the request fails with the same error kind as
        // above but without a trusted certificate to differ from.
        TlsFakeServer server(own);
        PopupLayerController& layer = PopupLayer::instance();
        CertificateChangeNotice notice(appEventBus(), layer);
        HttpClient client;
        askAndFail(client, QUrl(server.baseUrl() + QStringLiteral("/rest/ping")));
        appEventBus().drain();
        // Gives queued work a chance to raise a notice, so the check below does not pass merely by
        // looking too early.
        QCoreApplication::processEvents();
        QVERIFY(layer.content().isNull());
    }
};

QTEST_MAIN(TestCertificateNotice)
#include "tst_certificate_notice.moc"
