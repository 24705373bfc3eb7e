// The real executable against a Subsonic server on 127.0.0.1 whose list replies are padded far
// past any honest page, and whose song titles run to megabytes: what the program holds meanwhile
// (its peak resident memory), and what it stores. One profile over several starts: a first copy
// that meets padded replies, a healthy one, a re-sync that meets them, and a library with a song
// of a 10 MB title.
#include "server_sync/generated_library.h"
#include "support/profile_writer.h"
#include "support/program_process.h"
#include "support/sanitizer.h"
#include "support/xvfb_display.h"

#include "database/schema.h"
#include "settings/preference_store.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

const QString kUser = QStringLiteral("ann");
const QString kPassword = QStringLiteral("pw");
const QByteArray kSyncDone = QStringLiteral("服务器数据同步完成").toUtf8();
const QByteArray kSyncFailed = QStringLiteral("同步数据失败").toUtf8();

constexpr qsizetype kPaddedBytes = qsizetype(50) << 20;
constexpr qsizetype kLongTitleChars = qsizetype(10) << 20;

// What the program may hold at its peak while a hostile server answers: the window's own (about
// 150 MB for this profile) and room for the replies a sync holds at once. The sanitizer build
// doubles what each allocation costs.
constexpr qint64 kPeakBound = (kAddressSanitizer ? qint64(640) : qint64(300)) << 20;

// The payload with `bytes` of filler, the way `how` hides it in a well-formed document.
QByteArray padded(const QByteArray& payload, const QString& how, qsizetype bytes)
{
    const qsizetype close = payload.lastIndexOf("</");
    if (close < 0)
        return payload;
    if (how == QLatin1String("whitespace"))
        return payload.left(close) + QByteArray(bytes, ' ') + payload.mid(close);
    if (how == QLatin1String("element"))
        return payload.left(close) + "<padding>" + QByteArray(bytes, 'x') + "</padding>" + payload.mid(close);
    // an attribute of the list element
    const qsizetype open = payload.indexOf('>');
    return payload.left(open) + " padding=\"" + QByteArray(bytes, 'x') + "\"" + payload.mid(open);
}

// The ways a reply is padded, one row each.
void paddingRows()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("element text") << QStringLiteral("element");
    QTest::newRow("attribute") << QStringLiteral("attribute");
    QTest::newRow("whitespace") << QStringLiteral("whitespace");
}

struct Start {
    qint64 peakBytes = -1;
    bool synced = false;
    bool failed = false;
};

} // namespace

class TestHostileReplyMemory : public QObject {
    Q_OBJECT

    // One start of the program, until its synchronisation has ended one way or the other.
    Start runOneStart()
    {
        const int doneBefore = logLinesWith(m_home.path(), kSyncDone);
        const int failedBefore = logLinesWith(m_home.path(), kSyncFailed);
        Start start;
        const ProgramRun run = runProgramUntil(
            m_x.programEnvironment(),
            [&] {
                start.synced = logLinesWith(m_home.path(), kSyncDone) > doneBefore;
                start.failed = logLinesWith(m_home.path(), kSyncFailed) > failedBefore;
                return start.synced || start.failed;
            },
            240000);
        start.peakBytes = run.peakBytes;
        qInfo("peak resident memory: %.0f MB (synced: %d, failed: %d)", double(start.peakBytes) / (1 << 20),
              int(start.synced), int(start.failed));
        return start;
    }

    // The list replies of the sync padded by `how` to `bytes` from now on; empty `how`: honest.
    void padReplies(const QString& how, qsizetype bytes)
    {
        m_padding = how;
        m_paddingBytes = bytes;
    }

    qint64 storedLongestTitle()
    {
        PreferenceStore::instance().open();
        setAppDatabase(runTask(openDatabase()));
        const SqlRows rows = runTask(appDatabase()->rawQuery(QStringLiteral("SELECT max(length(title)) AS n FROM song"), {}));
        setAppDatabase(nullptr);
        PreferenceStore::instance().close();
        return rows.isEmpty() ? -1 : rows.first().value(QStringLiteral("n")).toLongLong();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QCoreApplication::setApplicationName(QStringLiteral("Velorin"));
        QCoreApplication::setOrganizationName(QStringLiteral("Velorin"));
        usePerUserFolders(m_home.path());
        m_library->songs = 3000;
        serveGeneratedLibrary(m_server, m_library);
        // The list replies of a sync, padded while a test says so; one song's title as long as one says.
        m_server.setPayloadChange([this](const RecordedRequest& request, const QByteArray& payload) -> std::optional<QByteArray> {
            static const QStringList lists{QStringLiteral("search3"), QStringLiteral("getAlbumList2"), QStringLiteral("getArtists"),
                                           QStringLiteral("getPlaylists"), QStringLiteral("getPlaylist")};
            const QString endpoint = request.path.section(QLatin1Char('/'), -1);
            if (!lists.contains(endpoint))
                return std::nullopt;
            QByteArray changed = payload;
            if (m_longTitle > 0 && endpoint == QLatin1String("search3")) {
                const QByteArray title = "title=\"" + generated::songTitle(*m_library, m_longSong) + "\"";
                if (const qsizetype at = changed.indexOf("id=\"" + generated::idOf(*m_library, "s", m_longSong) + "\""); at >= 0)
                    changed.replace(changed.indexOf(title, at), title.size(), "title=\"" + QByteArray(m_longTitle, 'T') + "\"");
            }
            if (!m_padding.isEmpty())
                changed = padded(changed, m_padding, m_paddingBytes);
            if (changed == payload)
                return std::nullopt;
            return changed;
        });
        PreferenceStore::instance().open();
        storeCurrentSubsonicServer(m_server.baseUrl(), kPassword, QStringLiteral("hostile"));
        PreferenceStore::instance().close();
        const QString failure = m_x.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // A first copy (an empty mirror) whose every list reply is padded: the window stays within
    // its budget.
    void aFirstCopyOfPaddedRepliesStaysWithinBudget_data() { paddingRows(); }
    void aFirstCopyOfPaddedRepliesStaysWithinBudget()
    {
        QFETCH(QString, how);
        const QString database = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("velorin.db"));
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(database + suffix);
        padReplies(how, kPaddedBytes);
        const Start start = runOneStart();
        padReplies({}, 0);
        QVERIFY2(start.synced || start.failed, "the synchronisation did not end");
        QVERIFY2(start.peakBytes < kPeakBound, qPrintable(QString::number(start.peakBytes >> 20) + " MB"));
    }

    // The healthy server's copy, then re-syncs of the held mirror that meet padded replies.
    void aResyncOfPaddedRepliesStaysWithinBudget()
    {
        const Start healthy = runOneStart();
        QVERIFY2(healthy.synced, "the healthy server's synchronisation did not finish");
        for (const QString& how : {QStringLiteral("element"), QStringLiteral("attribute"), QStringLiteral("whitespace")}) {
            padReplies(how, kPaddedBytes);
            ++m_library->revision;
            const Start again = runOneStart();
            padReplies({}, 0);
            QVERIFY2(again.synced || again.failed, qPrintable(how + QStringLiteral(": the synchronisation did not end")));
            QVERIFY2(again.peakBytes < kPeakBound, qPrintable(how + QLatin1Char(' ') + QString::number(again.peakBytes >> 20) + " MB"));
        }
    }

    // A song whose title runs to 10 MB: the program holds none of it whole, and stores a cut one.
    void aTenMegabyteTitleIsCut()
    {
        m_longSong = 1234;
        m_longTitle = kLongTitleChars;
        ++m_library->revision;
        const Start start = runOneStart();
        m_longTitle = 0;
        QVERIFY2(start.synced || start.failed, "the synchronisation did not end");
        QVERIFY2(start.peakBytes < kPeakBound, qPrintable(QString::number(start.peakBytes >> 20) + " MB"));
        const qint64 longest = storedLongestTitle();
        QVERIFY2(longest > 0 && longest <= 4096, qPrintable(QString::number(longest)));
    }

private:
    int m_longSong = 0;
    qsizetype m_longTitle = 0;
    QTemporaryDir m_home;
    std::shared_ptr<GeneratedLibrary> m_library = std::make_shared<GeneratedLibrary>();
    FakeSubsonicServer m_server{kUser, kPassword, QStringLiteral("Velorin")};
    XvfbDisplay m_x;
    QString m_padding;
    qsizetype m_paddingBytes = 0;
};

QTEST_MAIN(TestHostileReplyMemory)
#include "tst_hostile_reply_memory.moc"
