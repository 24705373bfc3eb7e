#include "generated_library.h"
#include "real_client_fixture.h"

#include "fakes/hostile/hostile_server.h"
#include "model/app_localizations.h"
#include "server/http/http_client.h"
#include "server/music_service_manager.h"
#include "server/signin/sign_in.h"
#include "server/sync/library_sync.h"
#include "server/sync/library_sync_service.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/sanitizer.h"
#include "support/subsonic_client_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QtTest>

#include <algorithm>

using namespace velorin;
using namespace velorin::test;

Q_DECLARE_METATYPE(velorin::test::Hostility)

namespace {

const QString kUser = QStringLiteral("ann");
const QString kPassword = QStringLiteral("pw");

// The bound on what a sync against gigabyte replies may add to resident memory; both are far
// below what holding one such reply would take.
constexpr qint64 kMemoryBound = (kAddressSanitizer ? qint64(512) : qint64(200)) << 20;

// Resident memory now, from /proc.
qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.value(1).toLongLong() * 4096;
}

// A Subsonic library behind a server that turns hostile on the song pages of the sync.
struct HostileSync {
    FirstStartFixture fixture;
    FakeSubsonicServer server{kUser, kPassword, QStringLiteral("Velorin")};
    HostileServer hostile{QUrl(server.baseUrl())};
    HttpClientOptions saved = musicServiceManager().httpClient()->options();

    HostileSync()
    {
        auto library = std::make_shared<GeneratedLibrary>();
        library->songs = 30;
        serveGeneratedLibrary(server, library);
        if (!signInTo(MusicServerType::subsonic, hostile.baseUrl(), kUser, kPassword))
            qFatal("sign-in through the hostile server failed");
    }
    ~HostileSync() { musicServiceManager().httpClient()->setOptions(saved); }

    void limit(int idleMs, int overallMs)
    {
        HttpClientOptions options = saved;
        options.idleTimeoutMs = idleMs;
        options.timeoutMs = overallMs;
        musicServiceManager().httpClient()->setOptions(options);
    }

    void limitBody(qint64 maxBodyBytes)
    {
        HttpClientOptions options = saved;
        options.maxBodyBytes = maxBodyBytes;
        musicServiceManager().httpClient()->setOptions(options);
    }

    // Runs one synchronisation; answers the error it ended with (none when it succeeded).
    std::optional<HttpError> sync(int boundMs = 30000, bool force = false)
    {
        try {
            runTask(syncLibrary(librarySyncService(), nullptr, force), boundMs);
        } catch (const HttpError& error) {
            return error;
        }
        return std::nullopt;
    }
};

// A getArtists reply of `count` artists under their index letters, their names ending in
// `suffix`; `cutAfter` > 0 ends the document in the middle of the artist after that many.
QByteArray artistsElement(int count, const QByteArray& suffix = {}, int cutAfter = 0)
{
    QByteArray xml = "<artists ignoredArticles=\"The\">";
    for (int n = 0; n < count; ++n) {
        if (n % 400 == 0)
            xml += (n ? "</index>" : "") + QByteArray("<index name=\"") + char('A' + n / 400) + "\">";
        if (cutAfter > 0 && n == cutAfter)
            return xml + "<artist id=\"ar" + QByteArray::number(n) + "\" name=\"cut";
        xml += "<artist id=\"ar" + QByteArray::number(n) + "\" name=\"Artist " + QByteArray::number(n) + suffix + "\" albumCount=\"1\"/>";
    }
    return xml + "</index></artists>";
}

} // namespace

class TestHostileSync : public QObject {
    Q_OBJECT

private slots:
    void init() { setAppLocale(QLocale(QStringLiteral("en"))); }

    // A server that holds a page for ever ends the sync with a time-out, and the next sync runs.
    void stalledPageEndsTheSync_data()
    {
        QTest::addColumn<Hostility>("how");
        QTest::addColumn<int>("idleMs");
        QTest::addColumn<int>("overallMs");
        QTest::newRow("never answers") << Hostility::silent << 400 << 0;
        QTest::newRow("one byte at a time") << Hostility::slow << 1000 << 1500;
    }
    void stalledPageEndsTheSync()
    {
        QFETCH(Hostility, how);
        QFETCH(int, idleMs);
        QFETCH(int, overallMs);
        HostileSync sync;
        sync.hostile.misbehave("/rest/search3", how);
        sync.hostile.setSlowIntervalMs(100);
        sync.hostile.setBodyBytes(1 << 20);
        sync.limit(idleMs, overallMs);
        LogCapture logs;
        QElapsedTimer clock;
        clock.start();
        const std::optional<HttpError> error = sync.sync();
        QVERIFY(error);
        QCOMPARE(error->kind(), HttpErrorKind::timeout);
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!librarySyncService().syncId);
        QVERIFY2(logs.contains(QStringLiteral("同步数据失败："), true), qPrintable(logs.dump()));

        // The next one is not refused as "already running": it reaches the server again.
        const int before = sync.hostile.hostileRequests();
        QVERIFY(sync.sync());
        QVERIFY(!logs.contains(QStringLiteral("同步数据任务正在进行或当前处于离线模式")));
        QVERIFY(sync.hostile.hostileRequests() > before);
    }

    // One item that cannot be read costs that item only; the sync says how many it left out.
    void unreadableItemsAreSkipped_data()
    {
        QTest::addColumn<QByteArray>("from");  // what is replaced in the reply, in songs s3 and s7 ...
        QTest::addColumn<QByteArray>("to");    // ... and what by
        QTest::addColumn<QString>("field");    // what the warning names
        QTest::newRow("NaN disc number") << QByteArray("track=\"") << QByteArray("discNumber=\"NaN\" track=\"")
                                         << "discNumber";
        QTest::newRow("invalid UTF-8 in a title") << QByteArray("\" album=\"") << QByteArray("\xC3\x28\" album=\"")
                                                  << "title";
    }
    void unreadableItemsAreSkipped()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, field);
        HostileSync sync;
        auto library = std::make_shared<GeneratedLibrary>();
        library->songs = 30;
        sync.server.answer(QStringLiteral("search3"), [library, from, to](const RecordedRequest& request) {
            const int count = generated::intQuery(request, QStringLiteral("songCount"), 20);
            const int offset = generated::intQuery(request, QStringLiteral("songOffset"), 0);
            QByteArray xml = "<searchResult3>";
            for (int n = offset; n < qMin(library->songs, offset + count); ++n) {
                QByteArray song = generated::songElement(*library, n);
                if (n == 3 || n == 7)
                    song.replace(song.indexOf(from), from.size(), to);
                xml += song;
            }
            return xml + "</searchResult3>";
        });
        // No playlists, whose entries would bring the two songs back.
        sync.server.answer(QStringLiteral("getPlaylists"), QByteArray("<playlists/>"));
        LogCapture logs;
        // The sign-in copied the library already; this sync reads the pages again.
        QVERIFY(!sync.sync(30000, true));
        QVERIFY2(sync.fixture.count("song") == 28, qPrintable(logs.dump()));
        const QStringList warnings = logs.messages(LogLevel::warning);
        for (const QString& id : {QStringLiteral("s3"), QStringLiteral("s7")}) {
            const auto named = std::find_if(warnings.begin(), warnings.end(), [&](const QString& line) {
                return line.contains(QStringLiteral(" ") + id + QStringLiteral(":")) && line.contains(field);
            });
            QVERIFY2(named != warnings.end(), qPrintable(logs.dump()));
        }
        QVERIFY2(logs.contains(QStringLiteral("Synchronisation skipped 2 unreadable item(s)")), qPrintable(logs.dump()));
        QVERIFY(logs.contains(QStringLiteral("服务器数据同步完成")));
    }

    // A reply that is not well-formed as a whole is no item: it fails the sync.
    void malformedReplyStillFails()
    {
        HostileSync sync;
        sync.server.answer(QStringLiteral("search3"), [](const RecordedRequest&) {
            return QByteArray("<searchResult3><song id=\"s1\" title=\"cut off");
        });
        LogCapture logs;
        QVERIFY_THROWS_EXCEPTION(std::exception, runTask(syncLibrary(librarySyncService()), 30000));
        QCOMPARE(sync.fixture.count("song"), 0);
        QVERIFY(logs.contains(QStringLiteral("同步数据失败："), true));
        QVERIFY(!librarySyncService().syncId);
    }

    // The whole artist list comes in one reply: it is read and stored a page at a time, and a
    // reply cut off in the middle keeps the pages stored before the cut and fails the sync.
    void oneLongArtistReplyIsStoredAPageAtATime()
    {
        HostileSync sync;
        sync.server.answer(QStringLiteral("getArtists"), artistsElement(3000));
        const std::shared_ptr<MusicService> client = musicServiceManager().currentMusicServer();
        QVERIFY(client);
        QList<qsizetype> pages;
        runTask(client->forEachArtistPage(500, [&pages](QList<Artist> artists) -> QCoro::Task<> {
            pages << artists.size();
            co_return;
        }));
        QCOMPARE(pages, QList<qsizetype>(6, 500));

        runTask(syncArtists(librarySyncService(), QStringLiteral("artists1"), client));
        QCOMPARE(sync.fixture.count("artist"), 3000);

        sync.server.allowOffSchema(QStringLiteral("an artist list cut off in the middle"));
        sync.server.answer(QStringLiteral("getArtists"), artistsElement(3000, " renamed", 1200));
        const auto failed = errorOf([&] { runTask(syncArtists(librarySyncService(), QStringLiteral("artists2"), client)); });
        QVERIFY(failed);
        QCOMPARE(failed->type, MSExceptionType::responseParseError);
        QCOMPARE(sync.fixture.count("artist"), 3000);
        QCOMPARE(sync.fixture.count("artist WHERE name LIKE '% renamed'"), 1000);
    }

    // Replies of a gigabyte end the sync with the size error, and are never held whole.
    void hugeRepliesEndTheSyncWithTheSizeError_data()
    {
        QTest::addColumn<Hostility>("how");
        QTest::addColumn<qint64>("limit");  // the client's limit on a reply
        QTest::newRow("declared 1 GiB") << Hostility::oversized << kDefaultMaxApiReplyBytes;
        // Read to its limit piece by piece, by two pages at once: a smaller limit ends it in seconds
        // on a loaded machine under the sanitizers, and the server still offers a gigabyte.
        QTest::newRow("endless chunked") << Hostility::endless << (qint64(4) << 20);
    }
    void hugeRepliesEndTheSyncWithTheSizeError()
    {
        QFETCH(Hostility, how);
        QFETCH(qint64, limit);
        HostileSync sync;
        sync.hostile.misbehave("/rest/search3", how);
        sync.hostile.setBodyBytes(qint64(1) << 30);
        QCOMPARE(sync.saved.maxBodyBytes, kDefaultMaxApiReplyBytes);
        if (limit != sync.saved.maxBodyBytes)
            sync.limitBody(limit);
        const qint64 baseline = residentBytes();
        qint64 peak = baseline;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] { peak = qMax(peak, residentBytes()); });
        sampler.start(20);
        const std::optional<HttpError> error = sync.sync(60000);
        sampler.stop();
        peak = qMax(peak, residentBytes());
        QVERIFY(error);
        QCOMPARE(error->kind(), HttpErrorKind::tooLarge);
        QVERIFY2(error->message().contains(QString::number(limit)), qPrintable(error->message()));
        QVERIFY(!librarySyncService().syncId);
        const qint64 grew = peak - baseline;
        qInfo("resident memory grew by %lld MiB during the sync", grew >> 20);
        QVERIFY2(grew < kMemoryBound, qPrintable(QString::number(grew >> 20)));
        // The server sent far less than it offered.
        QVERIFY2(sync.hostile.bytesSent() < qint64(256) << 20, qPrintable(QString::number(sync.hostile.bytesSent())));
    }
};

QTEST_GUILESS_MAIN(TestHostileSync)
#include "tst_hostile_sync.moc"
