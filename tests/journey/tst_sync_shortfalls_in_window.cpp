// The program's own window over several starts on one profile, against a Subsonic server that
// answers wrongly for a while. A first copy that meets a reply cut off in the middle says so in
// the window and is tried again by itself until it finishes. A re-sync whose replies hold
// numbers of the wrong type leaves every album, artist and playlist in place and says that part
// of the library could not be read; the next start against the healthy server finishes the copy.
// Each start is a process of its own (this binary again), as the program's objects are one per
// process; the server runs here.
#include "journey_process.h"
#include "journey_steps.h"
#include "program_in_process.h"

#include "database/schema.h"
#include "server_sync/generated_library.h"
#include "settings/preference_store.h"
#include "support/log_capture.h"
#include "support/profile_writer.h"
#include "support/qml_problems.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

const QString kStartArgument = QStringLiteral("--sync-shortfall-start");
const QString kUser = QStringLiteral("ann");
const QString kPassword = QStringLiteral("pw");
// The start writes it once the window has said the copy failed; the test then heals the server.
const QString kFailureShownFile = QStringLiteral("failure-shown");
const QString kResultFile = QStringLiteral("result.json");

const QStringList kTables{QStringLiteral("song"), QStringLiteral("album"), QStringLiteral("artist"),
                          QStringLiteral("song_list"), QStringLiteral("song_list_relation")};

QJsonObject readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

// Inside a start: the program in this process, until its synchronisation has ended as the test
// expects ("failThenFinish": failed, then finished by a later try; "once": ended once); what the
// window's badge said meanwhile and what the mirror holds go into the result file.
class ShortfallStart : public QObject {
    Q_OBJECT
public:
    explicit ShortfallStart(QString folder, QString expect) : m_folder(std::move(folder)), m_expect(std::move(expect)) {}

private slots:
    void start()
    {
        // The ends of the synchronisations, as the log tells them.
        LogCapture log;
        const QString failedLine = QStringLiteral("同步数据失败：");
        const QString doneLine = QStringLiteral("服务器数据同步完成");
        const QString skippedLine = QStringLiteral("Synchronisation skipped ");
        const auto ends = [&] { return log.count(failedLine, true) + log.count(doneLine); };
        QmlProblems problems;
        ProgramInProcess program;
        QVERIFY2(program.start(), "the main window did not show");
        WindowDriver& d = program.driver;
        const auto badge = [&] {
            QQuickItem* shown = d.find(QStringLiteral("offlineBadge"), true);
            return shown && WindowDriver::inSight(shown) ? textOf(d.find(QStringLiteral("offlineBadgeText"))) : QString();
        };
        QJsonObject result;
        QVERIFY2(waitUntil([&] { return ends() > 0; }, 240000), qPrintable(QStringLiteral("no synchronisation ended:\n") + log.dump()));
        if (m_expect == QLatin1String("failThenFinish")) {
            const int failed = log.indexOf(failedLine);
            QVERIFY2(failed >= 0, qPrintable(QStringLiteral("the first synchronisation did not fail:\n") + log.dump()));
            result.insert(QStringLiteral("failure"), log.messages().at(failed));
            QVERIFY2(waitUntil([&] { return !badge().isEmpty(); }, 30000), "the window said nothing of the failure");
            result.insert(QStringLiteral("badgeWhileFailed"), badge());
            settledGrab(d).save(QDir(m_folder).filePath(QStringLiteral("failed.png")), "PNG");
            QFile shown(QDir(m_folder).filePath(kFailureShownFile));
            QVERIFY(shown.open(QIODevice::WriteOnly));
            shown.close();
            // The waits before the next look start at 5 s.
            QVERIFY2(log.waitFor(doneLine, 120000, false),
                     qPrintable(QStringLiteral("the failed copy was not finished by a later try:\n") + log.dump()));
        }
        // Once the synchronisation has ended, the window says what is due, and only that.
        processEvents(500);
        const auto lastWith = [&](const QString& text) {
            const QStringList messages = log.messages();
            for (qsizetype i = messages.size() - 1; i >= 0; --i)
                if (messages.at(i).contains(text))
                    return i;
            return qsizetype(-1);
        };
        const bool shortfall = log.contains(skippedLine, true) || lastWith(failedLine) > lastWith(doneLine);
        if (shortfall)
            QVERIFY2(waitUntil([&] { return !badge().isEmpty(); }, 30000), "the window said nothing of the shortfall");
        else
            QVERIFY2(waitUntil([&] { return badge().isEmpty(); }, 30000), qPrintable(QStringLiteral("the badge stayed: ") + badge()));
        result.insert(QStringLiteral("badge"), badge());
        result.insert(QStringLiteral("skipped"), log.contains(skippedLine, true));
        settledGrab(d).save(QDir(m_folder).filePath(QStringLiteral("ended.png")), "PNG");
        QJsonObject counts;
        for (const QString& table : kTables)
            counts.insert(table, runTask(appDatabase()->count(QStringLiteral("SELECT count(*) FROM ") + table)));
        result.insert(QStringLiteral("counts"), counts);
        const SqlRows phases = runTask(appDatabase()->rawQuery(QStringLiteral("SELECT phases FROM sync_phases"), {}));
        result.insert(QStringLiteral("phases"), phases.isEmpty() ? QString() : phases.first().value(QStringLiteral("phases")).toString());
        QFile file(QDir(m_folder).filePath(kResultFile));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(result).toJson());
        file.close();
        const QStringList messages = problems.take();
        QVERIFY2(messages.isEmpty(), qPrintable(QStringLiteral("QML problems:\n") + messages.join(u'\n')));
    }

private:
    QString m_folder;
    QString m_expect;
};

class TestSyncShortfallsInWindow : public QObject {
    Q_OBJECT

    // One start in `language`, until it ends by itself; its result.
    QJsonObject runStart(const QString& name, const QString& language, const QString& expect)
    {
        qputenv("LANG", language.toLatin1());
        qputenv("LANGUAGE", language.left(2).toLatin1());
        // Its pictures stay in journey-shots/sync-shortfalls-<name> of the build folder.
        const QString folder = journeyShotsFolder(QStringLiteral("sync-shortfalls-") + name);
        QProcess start;
        start.setProcessChannelMode(QProcess::ForwardedChannels);
        start.start(QCoreApplication::applicationFilePath(), {kStartArgument, folder, expect});
        if (!start.waitForStarted(10000))
            return {};
        const bool ended = waitUntil(
            [&] {
                // The server is healed once the window has said the copy failed.
                if (m_truncating && QFile::exists(QDir(folder).filePath(kFailureShownFile)))
                    m_truncating = false;
                return start.state() == QProcess::NotRunning;
            },
            400000);
        if (!ended) {
            start.kill();
            start.waitForFinished(5000);
            qWarning("the start did not end");
            return {};
        }
        if (start.exitStatus() != QProcess::NormalExit || start.exitCode() != 0) {
            qWarning("the start failed; pictures in %s", qPrintable(folder));
            return {};
        }
        return readJson(QDir(folder).filePath(kResultFile));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        usePerUserFolders(m_home.path());
        m_library->songs = 600;
        m_library->playlists = 3;
        serveGeneratedLibrary(m_server, m_library);
        // The song pages cut off in the middle of the document, or mistyped, while the test says so.
        m_server.reply(QStringLiteral("search3"), [this](const RecordedRequest& request) {
            const int count = generated::intQuery(request, QStringLiteral("songCount"), 20);
            const QByteArray page = generated::songPage(*m_library, generated::intQuery(request, QStringLiteral("songOffset"), 0), count);
            FakeReply reply = m_server.okEnvelope(m_mistyped ? mistyped(page) : page, false);
            if (m_truncating)
                reply.body.truncate(reply.body.size() / 2);
            return reply;
        });
        // Numbers of the wrong type in every list while the test says so.
        m_server.setPayloadChange([this](const RecordedRequest& request, const QByteArray& payload) -> std::optional<QByteArray> {
            static const QStringList lists{QStringLiteral("getAlbumList2"), QStringLiteral("getArtists"),
                                           QStringLiteral("getPlaylists"), QStringLiteral("getPlaylist")};
            if (!m_mistyped || !lists.contains(request.path.section(QLatin1Char('/'), -1)))
                return std::nullopt;
            return mistyped(payload);
        });
        PreferenceStore::instance().open();
        storeCurrentSubsonicServer(m_server.baseUrl(), kPassword, QStringLiteral("shortfall"));
        PreferenceStore::instance().close();
    }

    // The first copy meets a song page cut off in the middle: the window says the copy failed,
    // the program tries again after its first wait, and once the server answers whole the copy
    // finishes and the badge goes.
    void aFirstCopyCutOffIsSaidAndTriedAgain()
    {
        m_truncating = true;
        const QJsonObject result = runStart(QStringLiteral("cut-off"), QStringLiteral("en_US.UTF-8"), QStringLiteral("failThenFinish"));
        QVERIFY2(!result.isEmpty(), "the start did not finish");
        QVERIFY2(result.value(QStringLiteral("failure")).toString().contains(QStringLiteral("Premature end of document")),
                 qPrintable(result.value(QStringLiteral("failure")).toString()));
        QCOMPARE(result.value(QStringLiteral("badgeWhileFailed")).toString(),
                 QStringLiteral("Library copy failed, it will be tried again"));
        QCOMPARE(result.value(QStringLiteral("badge")).toString(), QString());
        const QJsonObject counts = result.value(QStringLiteral("counts")).toObject();
        QCOMPARE(counts.value(QStringLiteral("song")).toInt(), m_library->songs);
        QCOMPARE(counts.value(QStringLiteral("album")).toInt(), m_library->albums());
        QCOMPARE(counts.value(QStringLiteral("song_list")).toInt(), m_library->playlists);
        QCOMPARE(result.value(QStringLiteral("phases")).toString(), QStringLiteral("songs,albums,artists,playlists"));
        m_copied = counts;
    }

    // A re-sync (the library's change mark moved) whose song, album, artist and playlist replies
    // hold numbers of the wrong type: every item is unreadable, and every row stays; the window says
    // part of the library could not be read, and the phases stay open. The next start, against
    // the healthy server, asks for them again and finishes.
    void mistypedRepliesLeaveTheMirrorAsItWas()
    {
        QVERIFY2(!m_copied.isEmpty(), "the first copy did not finish");
        m_mistyped = true;
        ++m_library->revision;
        const QJsonObject mistypedStart = runStart(QStringLiteral("mistyped"), QStringLiteral("zh_CN.UTF-8"), QStringLiteral("once"));
        m_mistyped = false;
        QVERIFY2(!mistypedStart.isEmpty(), "the start did not finish");
        QCOMPARE(mistypedStart.value(QStringLiteral("counts")).toObject(), m_copied);
        QVERIFY(mistypedStart.value(QStringLiteral("skipped")).toBool());
        QCOMPARE(mistypedStart.value(QStringLiteral("badge")).toString(), QStringLiteral("部分资料库内容无法读取"));
        QVERIFY2(mistypedStart.value(QStringLiteral("phases")).toString() != QStringLiteral("songs,albums,artists,playlists"),
                 qPrintable(mistypedStart.value(QStringLiteral("phases")).toString()));

        const QJsonObject healthy = runStart(QStringLiteral("healthy"), QStringLiteral("en_US.UTF-8"), QStringLiteral("once"));
        QVERIFY2(!healthy.isEmpty(), "the start did not finish");
        QCOMPARE(healthy.value(QStringLiteral("skipped")).toBool(), false);
        QCOMPARE(healthy.value(QStringLiteral("badge")).toString(), QString());
        QCOMPARE(healthy.value(QStringLiteral("counts")).toObject(), m_copied);
        QCOMPARE(healthy.value(QStringLiteral("phases")).toString(), QStringLiteral("songs,albums,artists,playlists"));
    }

private:
    // Every count of the payload as a server with a broken number column sends it.
    static QByteArray mistyped(const QByteArray& payload)
    {
        static const QRegularExpression numbers(QStringLiteral(" (duration|songCount|albumCount|size|bitRate|year|track)=\"[^\"]*\""));
        return QString::fromUtf8(payload).replace(numbers, QStringLiteral(" \\1=\"NaN-x\"")).toUtf8();
    }

    QTemporaryDir m_home;
    std::shared_ptr<GeneratedLibrary> m_library = std::make_shared<GeneratedLibrary>();
    FakeSubsonicServer m_server{kUser, kPassword, QStringLiteral("Velorin")};
    bool m_truncating = false;
    bool m_mistyped = false;
    QJsonObject m_copied;
};

int main(int argc, char** argv)
{
    // The program's own names, so every start shares one profile layout.
    QCoreApplication::setOrganizationName(QStringLiteral("Velorin"));
    QCoreApplication::setApplicationName(QStringLiteral("Velorin"));
    QApplication app(argc, argv);
    if (argc >= 4 && QString::fromLocal8Bit(argv[1]) == kStartArgument) {
        ShortfallStart start(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        char* arguments[] = {argv[0]};
        return QTest::qExec(&start, 1, arguments);
    }
    TestSyncShortfallsInWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sync_shortfalls_in_window.moc"
