// The real executable, started twice on one profile against a Subsonic server on 127.0.0.1 that
// refuses the token sign-in: what the server is asked at each start. The first start learns the
// password form and copies the library; neither start asks the same question twice (one ping in
// each form it tries, one scan status: no second connection check runs beside the start's own),
// and the second one does not send the refused form again.
#include "server_sync/generated_library.h"
#include "support/profile_writer.h"
#include "support/program_process.h"
#include "support/xvfb_display.h"

#include "settings/preference_store.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

const QString kUser = QStringLiteral("ann");
const QString kPassword = QStringLiteral("pw");
// What the program logs once a synchronisation has gone through all its steps.
const QByteArray kSyncDone = QStringLiteral("服务器数据同步完成").toUtf8();

struct Asked {
    int tokenPings = 0;
    int passwordPings = 0;
    int tokenForms = 0;
    int scanStatus = 0;
    QStringList endpoints;
};

Asked askedAmong(const QList<RecordedRequest>& requests)
{
    Asked asked;
    for (const RecordedRequest& request : requests) {
        const QString endpoint = request.path.section(QLatin1Char('/'), -1);
        asked.endpoints << endpoint;
        asked.tokenPings += endpoint == QLatin1String("ping") && request.hasQuery("t");
        asked.passwordPings += endpoint == QLatin1String("ping") && request.hasQuery("p");
        asked.scanStatus += endpoint == QLatin1String("getScanStatus");
        asked.tokenForms += request.hasQuery("t");
    }
    return asked;
}

} // namespace

class TestRequestsOverTwoStarts : public QObject {
    Q_OBJECT

    // One start of the program, until its synchronisation has ended and the program has been
    // stopped; what it asked the server meanwhile.
    Asked runOneStart()
    {
        const int requestsBefore = int(m_server.requests().size());
        const int syncsBefore = logLinesWith(m_home.path(), kSyncDone);
        const ProgramRun run = runProgramUntil(
            m_x.programEnvironment(), [&] { return logLinesWith(m_home.path(), kSyncDone) > syncsBefore; }, 60000);
        if (!run.done)
            qWarning("the start did not finish its synchronisation");
        return askedAmong(m_server.requests().mid(requestsBefore));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // The profile is written where the program reads its own.
        QCoreApplication::setApplicationName(QStringLiteral("Velorin"));
        QCoreApplication::setOrganizationName(QStringLiteral("Velorin"));
        usePerUserFolders(m_home.path());
        auto library = std::make_shared<GeneratedLibrary>();
        library->songs = 300;
        serveGeneratedLibrary(m_server, library);
        m_server.setLegacyOnly(true);
        PreferenceStore::instance().open();
        storeCurrentSubsonicServer(m_server.baseUrl(), kPassword, QStringLiteral("starts"));
        PreferenceStore::instance().close();
        const QString failure = m_x.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void eachStartAsksEachQuestionOnce()
    {
        const Asked first = runOneStart();
        const QString firstAsked = first.endpoints.join(QLatin1Char(' '));
        QVERIFY2(first.endpoints.contains(QStringLiteral("getPlaylist")), qPrintable(firstAsked));
        // The token form once, refused; then the password form, once.
        QCOMPARE(first.tokenForms, 1);
        QVERIFY2(first.tokenPings == 1 && first.passwordPings == 1, qPrintable(firstAsked));
        QVERIFY2(first.scanStatus == 1, qPrintable(firstAsked));

        const Asked second = runOneStart();
        const QString secondAsked = second.endpoints.join(QLatin1Char(' '));
        QVERIFY2(second.endpoints.contains(QStringLiteral("getScanStatus")), qPrintable(secondAsked));
        QCOMPARE(second.tokenForms, 0);
        QVERIFY2(second.tokenPings == 0 && second.passwordPings == 1, qPrintable(secondAsked));
        QVERIFY2(second.scanStatus == 1, qPrintable(secondAsked));
    }

private:
    QTemporaryDir m_home;
    FakeSubsonicServer m_server{kUser, kPassword, QStringLiteral("Velorin")};
    XvfbDisplay m_x;
};

QTEST_MAIN(TestRequestsOverTwoStarts)
#include "tst_requests_over_two_starts.moc"
