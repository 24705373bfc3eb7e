// The download queue against a local fake server: files byte-identical to what the server sent,
// written under a temporary name and renamed only when complete; cut transfers, pauses and
// probes of a transcoding server; unique and cleaned file names; one row per song.
#include "base/app_events.h"
#include "base/event_bus.h"
#include "database/download_task_store.h"
#include "database/local_song_store.h"
#include "lyrics/lyric_search.h"
#include "database/song_store.h"
#include "model/background_task_event.h"
#include "player/downloads/download_fetch.h"
#include "player/downloads/download_manager.h"
#include "player/downloads/download_names.h"
#include "settings/global_settings.h"
#include "base/steady_clock.h"
#include "database/cached_file_path.h"
#include "fakes/hostile/hostile_server.h"
#include "server/http/certificate_trust.h"
#include "support/answer_gate.h"
#include "server/config/server_config_list.h"
#include "support/current_server_fixture.h"
#include "support/database_fixture.h"
#include "support/fake_http_server.h"
#include "support/fast_body_server.h"
#include "support/log_capture.h"
#include "support/process_memory.h"
#include "support/run_task.h"
#include "support/streaming_service.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

// Test data columns travel through Qt's meta-type system, so the types used with addColumn and
// QFETCH are declared to it here.
Q_DECLARE_METATYPE(velorin::test::FakeReply)
Q_DECLARE_METATYPE(velorin::MusicServerType)
Q_DECLARE_METATYPE(velorin::AudioQuality)

namespace {

// The pattern repeats every 251 bytes, a prime, so a lost or doubled block of a round size shifts
// the bytes after it and shows in a comparison. With seed 'a' (97) the first two bytes are 97 and
// 97 + 31 = 128, stored as char. Different seeds give different files.
QByteArray audioBytes(int size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 31 % 251);
    return bytes;
}

// An unreadable or missing file gives an empty array, so a comparison with a non-empty body also
// proves that the file exists.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden files are included so that no leftover escapes the checks, and the order is by name,
// which the expected lists follow. A folder that does not exist gives an empty list.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// One download queue with its surroundings. The order of the members matters: `kind` comes before
// `current`, whose callback reads it, and `manager` comes after the server, database and clock, so
// it is destroyed before them. The subscription `tap` is declared later still and goes before the
// manager it is tied to.
struct Queue {
    FakeHttpServer server;
    DatabaseFixture db;
    MusicServerType kind = MusicServerType::subsonic;
    CurrentServerFixture current{[this](ServerConfig& config, HttpClient* http) {
        return std::make_shared<StreamingService>(kind, config, http);
    }};
    ManualSteadyClock clock;
    QString folder;
    std::unique_ptr<DownloadManager> manager;
    QList<BackgroundTaskEvent> announced;
    Subscription tap;
    QStringList playedAgain;

    explicit Queue(MusicServerType serverKind = MusicServerType::subsonic) : kind(serverKind)
    {
        // The settings are shared by the whole process. They are reset here and again in the
        // destructor, so a test neither inherits nor leaves changed values.
        GlobalSettings::instance().reset();
        // The music folder lies under the database fixture's temporary root and is not created
        // here. Tests that put files in it beforehand make it themselves.
        folder = QDir(db.folder.root()).filePath(QStringLiteral("music"));
        GlobalSettings::instance().transform.lastDownloadPath = folder;
        DownloadEnvironment env;
        // Each song gets the same fixed lyric without any request, so the servers count no lyric
        // lookups unless a test clears this function.
        env.findLyric = [](SongRow) -> QCoro::Task<QString> { co_return QStringLiteral("[00:01.00]la"); };
        env.songDownloaded = [this](QString key, QString) { playedAgain << key; };
        env.progressIntervalMs = 0;
        env.clock = &clock;
        env.timeouts.watchIntervalMs = 5;
        // the test's clock runs fast while it waits: a connection is never late by it
        env.timeouts.connectMs = 3600 * 1000;
        startManager(env);
        streamFrom(server.baseUrl() + u'/');
    }
    void startManager(const DownloadEnvironment& env)
    {
        // The old subscription is tied to the old manager, so it is dropped before that manager is
        // replaced.
        tap = {};
        manager = std::make_unique<DownloadManager>(env);
        // Other background tasks use the same event type, so the filter keeps `announced` to what
        // the download queue says of itself.
        tap = appEventBus().on<BackgroundTaskEvent>(manager.get(), [this](const BackgroundTaskEvent& e) {
            if (e.type == BackgroundTaskType::downloadAudio)
                announced << e;
        });
    }
    ~Queue() { GlobalSettings::instance().reset(); }
    // The program starts again: a new queue over the same rows and server.
    void restart() { startManager(DownloadEnvironment(manager->environment())); }

    // Where the songs' server "S1" streams from.
    void streamFrom(const QString& base) { current.config->servers().front()->hosts = {HostInfo{base, true}}; }
    // Another server, made the current one: the songs of "S1" are still its own.
    void switchToAnotherServer(const QString& id, const QString& base)
    {
        // The new server gets its own user, different from the one of "S1", and the same server
        // type. The last argument of addServer makes it current, which
        // aDownloadAsksTheSongsOwnServer checks by its id.
        auto credentials = std::make_shared<ServerCredentials>();
        credentials->username = QStringLiteral("bo");
        ServerConfig::Options options;
        options.id = id;
        auto added = ServerConfig::create(kind, {HostInfo{base, true}}, {credentials}, options);
        addServer(*current.config, added, true);
        serviceFor(*added, musicServiceManager().httpClient());
    }
    // The bytes of the partial files in the folder; -1 when there is none.
    qint64 partialBytes() const
    {
        // The start value of -1 is raised to 0 before the first size is added, so an empty partial
        // file counts 0 and differs from none. Two files of 1,000 and 500 bytes give 1,000 and
        // then 1,500.
        qint64 bytes = -1;
        for (const QFileInfo& file : QDir(folder).entryInfoList({QStringLiteral("*.vl-part")}, QDir::Files | QDir::Hidden))
            bytes = std::max<qint64>(bytes, 0) + file.size();
        return bytes;
    }
    // Spins the loop until `pred` holds, moving the clock on by `stepMs` whenever no download
    // has grown for a few turns: a pause or a silent server sees the time pass, a transfer
    // that moves is never timed by a racing clock.
    template <class Pred>
    bool waitWithClock(Pred pred, int stepMs = 1000)
    {
        // partialBytes() never returns -2, so the first turn always counts as a change and starts
        // the count of still turns at 0.
        qint64 lastBytes = -2;
        int still = 0;
        return waitUntil([&] {
            const qint64 bytes = partialBytes();
            // With no partial file at all, turn 1 sees -2 become -1, turns 2 and 3 count to 2, and
            // turn 4 moves the clock by `stepMs`. Each further still turn moves it again, until
            // the byte count changes and the counting starts over.
            if (bytes != lastBytes) {
                lastBytes = bytes;
                still = 0;
            } else if (++still >= 3) {
                clock.advance(std::chrono::milliseconds(stepMs));
            }
            // The condition is tested after the clock has moved, so work that falls due is noticed
            // on this or a later turn. The 30 s limit of the wait is separate from the manual
            // clock.
            return pred();
        }, 30000);
    }
    // Requests are counted by method, so a HEAD sent to learn a size does not pass for a download.
    // The comparison adds 1 for a match and 0 otherwise.
    int streamRequests(const FakeHttpServer& fake, const QByteArray& method = "GET")
    {
        int count = 0;
        for (const RecordedRequest& r : fake.requests(QStringLiteral("/rest/stream")))
            count += r.method == method;
        return count;
    }

    // The row is saved before it is returned, since the queue looks songs up in the table. With
    // the default artist, the title "Cut" leads to the file "Artist - Cut.mp3".
    SongRow storeSong(const QString& itemId, const QString& title, const QStringList& artists = {"Artist"})
    {
        Song song = fixtureSong(itemId);
        song.title = title;
        song.artists = artists;
        song.suffix = QStringLiteral("mp3");
        SongRow row = SongRow::fromServer(song);
        runTask(saveSongs({row}));
        return row;
    }
    void serve(const QString& itemId, const FakeReply& reply)
    {
        // Requests for other ids go to `fallback`, which is read when the request arrives, so a
        // test can still replace it after this call.
        server.route("*", QStringLiteral("/rest/stream"), [itemId, reply, this](const RecordedRequest& r) {
            return r.query(QStringLiteral("id")) == itemId ? reply : fallback(r);
        });
    }
    std::function<FakeReply(const RecordedRequest&)> fallback = [](const RecordedRequest&) {
        return FakeReply::withStatus(404);
    };
    // The replies are captured by value because the handler runs long after this call has
    // returned. An id that is not in the map is answered with 404.
    void serveAll(QMap<QString, FakeReply> replies)
    {
        server.route("*", QStringLiteral("/rest/stream"), [replies](const RecordedRequest& r) {
            return replies.value(r.query(QStringLiteral("id")), FakeReply::withStatus(404));
        });
    }
    // A finished download takes its row away, while failed and paused ones stay. Zero rows on an
    // idle queue therefore means that everything queued has completed or been removed.
    qint64 rows() { return db.count(QStringLiteral("SELECT COUNT(*) FROM download_task")); }
    // Why the task failed, as its row keeps it; none when it has not (or has no row).
    DownloadFailure failureOf(const QString& key)
    {
        // The reason is rebuilt from the two stored columns, so this also checks that it survives
        // being saved. A row that has not failed and a missing row look the same here; tests that
        // need the difference also look at rows().
        for (const DownloadTask& task : runTask(allDownloadTasks()))
            if (task.id == key)
                return DownloadFailure::fromStored(task.failureKind, task.failureDetail);
        return {};
    }
    // A queue whose songs are merely waiting for another try still counts as running, so idle
    // means that no retry is outstanding.
    bool idle() { return !manager->running(); }
    // An empty string means that there is no local row or that it records no file. fileBytes()
    // then returns nothing, so a comparison with real content fails as it should.
    QString cachedPathOf(const SongRow& song)
    {
        const auto local = runTask(localSongById(song.rowKey));
        return local && local->cachedFilePath ? *local->cachedFilePath : QString();
    }
};

} // namespace

class TestDownloadManager : public QObject {
    Q_OBJECT

private slots:
    void fileNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "Artist - Title" << "mp3" << "Artist - Title.mp3";
        // The slashes become underscores, giving ".._.._x", and then the leading dots go, which
        // leaves "_.._x". The inner dots may stay, as they no longer lead anywhere.
        QTest::newRow("climbing") << "../../x" << "mp3" << "_.._x.mp3";
        QTest::newRow("slash") << "A/B" << "flac" << "A_B.flac";
        // Nothing remains once the leading dots are taken off, so a single underscore stands in
        // for the empty name.
        QTest::newRow("dot only") << ".." << "mp3" << "_.mp3";
        QTest::newRow("hidden") << ".secret" << "mp3" << "secret.mp3";
        // The literal is split because a hex escape takes as many hex digits as follow it: written
        // together, the "b" would become part of the escape.
        QTest::newRow("control") << QStringLiteral("a\x01" "b") << "mp3" << "a_b.mp3";
        // A suffix is treated differently from a title: the slash is dropped, not replaced, so
        // "m/p3" still gives a plain mp3 extension.
        QTest::newRow("bad suffix") << "T" << "m/p3" << "T.mp3";
        // marks that show a name in another order than it has
        QTest::newRow("right-to-left override") << QStringLiteral("Song\u202E3pm.exe") << "mp3" << "Song3pm.exe.mp3";
        // These direction marks are invisible, so they are removed without an underscore in their
        // place, unlike the control character above.
        QTest::newRow("embeddings and isolates") << QStringLiteral("\u202Aa\u202Cb\u2067c\u2069") << "mp3" << "abc.mp3";
        QTest::newRow("marks") << QStringLiteral("\u200Fx\u200Ey\u061C") << "mp3" << "xy.mp3";
    }
    void fileNames()
    {
        QFETCH(QString, title);
        QFETCH(QString, suffix);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = uniqueDownloadPath(dir.path(), title, suffix);
        QCOMPARE(QFileInfo(path).fileName(), name);
        // Comparing the folder as well shows that no title can move the file out of the folder it
        // was meant for.
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(dir.path()).absolutePath());
    }

    void longTitlesStayWithinOneName()
    {
        QTemporaryDir dir;
        // This character takes three bytes in UTF-8, so 400 of them make 1,200 bytes. The limit of
        // 255 is in bytes, the usual one for a file name on Linux, and cutting by characters alone
        // would miss it. The extension must survive the cut.
        const QString path = uniqueDownloadPath(dir.path(), QString(400, QChar(0x6B4C)), QStringLiteral("mp3"));
        QVERIFY(QFileInfo(path).fileName().toUtf8().size() <= 255);
        QVERIFY(QFileInfo(path).fileName().endsWith(QStringLiteral(".mp3")));
    }

    void aTakenNameGetsANumber()
    {
        QTemporaryDir dir;
        const QString first = uniqueDownloadPath(dir.path(), QStringLiteral("Song"), QStringLiteral("mp3"));
        // Opening the file for writing creates it, and the temporary object closes it again at the
        // end of the statement. It is this file on disk that takes the name, since no other record
        // of it is made.
        QFile(first).open(QIODevice::WriteOnly);
        const QString second = uniqueDownloadPath(dir.path(), QStringLiteral("Song"), QStringLiteral("mp3"));
        QCOMPARE(QFileInfo(second).fileName(), QStringLiteral("Song (2).mp3"));
        QFile(second).open(QIODevice::WriteOnly);
        // Now "Song (2).mp3" exists and "Song.mp3" does not. The next name must be the free plain
        // one and not a count upwards from the highest number.
        QFile::remove(first);
        // the name without a number whenever it is free
        QCOMPARE(QFileInfo(uniqueDownloadPath(dir.path(), QStringLiteral("Song"), QStringLiteral("mp3"))).fileName(),
                 QStringLiteral("Song.mp3"));
    }

    void titleAndSuffixOfASong_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("artists");
        QTest::addColumn<int>("quality");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("suffix");
        // The title keeps the slash between the artists. It is text for the task at this point,
        // and becomes a file name later, when uniqueDownloadPath replaces such characters.
        QTest::newRow("artists") << "" << QStringList{"A", "B"} << 0 << "A/B - T" << "flac";
        QTest::newRow("no artist") << "" << QStringList{} << 0 << "T" << "flac";
        // When the song has a path, the title comes from its last part without the extension, and
        // artist and song title are not used.
        QTest::newRow("path") << "music/x/01 Track.one.flac" << QStringList{"A"} << 0 << "01 Track.one" << "flac";
        QTest::newRow("backslash") << "c:\\m\\Name.flac" << QStringList{"A"} << 0 << "Name" << "flac";
        // the extension is the format's, never a piece of the title
        QTest::newRow("dot inside") << "A/1-08 Broken (feat. Friends).flac" << QStringList{"A"} << 0
                                    << "1-08 Broken (feat. Friends)" << "flac";
        // The file will be an mp3, but the flac extension of the stored path still has to be cut
        // off, and the ". 2" of the title must stay.
        QTest::newRow("dot inside, transcoded") << "A/Night Pt. 2.flac" << QStringList{"A"} << 2 << "Night Pt. 2" << "mp3";
        // One of the two dots belongs to the extension and goes with it; the other is part of the
        // name and stays.
        QTest::newRow("dot at the end") << "A/Jones & Co..flac" << QStringList{"A"} << 0 << "Jones & Co." << "flac";
        QTest::newRow("no extension") << "A/Night Pt. 2" << QStringList{"A"} << 0 << "Night Pt. 2" << "flac";
        // An audio extension is cut even when it is not the song's own suffix, whereas ".5" in the
        // row "No.5" below is kept as part of the title.
        QTest::newRow("other extension") << "A/Song.m4a" << QStringList{"A"} << 0 << "Song" << "flac";
        QTest::newRow("extension in capitals") << "A/Song.FLAC" << QStringList{"A"} << 0 << "Song" << "flac";
        QTest::newRow("a number after the dot") << "A/No.5" << QStringList{"A"} << 0 << "No.5" << "flac";
        // A path whose only slash is the leading one is not used for the title, so the artist and
        // song title are taken instead.
        QTest::newRow("leading slash") << "/Name.flac" << QStringList{"A"} << 0 << "A - T" << "flac";
        QTest::newRow("transcoded") << "" << QStringList{"A"} << 2 << "A - T" << "mp3";
    }
    void titleAndSuffixOfASong()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, artists);
        QFETCH(int, quality);
        QFETCH(QString, title);
        QFETCH(QString, suffix);
        SongRow song = SongRow::fromServer(fixtureSong(QStringLiteral("1")));
        song.title = QStringLiteral("T");
        song.artists = artists;
        song.suffix = QStringLiteral("flac");
        // An empty column leaves the path of the fixture song as it is; it does not store an empty
        // path. songKeysQueueAsTheirSongsDo covers the song whose path is an empty string.
        if (!path.isEmpty())
            song.path = path;
        // The quality column holds the enum's number, as in the table. Values of 2 here ask for
        // transcoding, so the suffix becomes the mp3 passed in; 0 keeps the song's flac.
        const DownloadTask task = downloadTaskFromSong(song, AudioQuality(quality), AudioFormat::mp3, QDateTime());
        QCOMPARE(task.title, title);
        QCOMPARE(task.suffix, suffix);
        QCOMPARE(task.status, DownloadStatus::pending);
        QCOMPARE(task.id, song.rowKey);
    }

    // An album of two songs: byte-identical files named after the songs, each recorded on its
    // local row with a saved lyric; the rows leave the table and the queue announces its end.
    void downloadsAnAlbum()
    {
        Queue q;
        const QByteArray one = audioBytes(300000, 'a');
        const QByteArray two = audioBytes(120000, 'b');
        // Both songs have the same artist and title on purpose, so their files compete for one
        // name. The second body is sent in pieces, which leaves the first song time to finish
        // first.
        q.serveAll({{"1", FakeReply::ok(one, "audio/mpeg")}, {"2", FakeReply::ok(two, "audio/mpeg").slowBody(16384, 1)}});
        const SongRow a = q.storeSong(QStringLiteral("1"), QStringLiteral("Title"));
        const SongRow b = q.storeSong(QStringLiteral("2"), QStringLiteral("Title"));
        QCOMPARE(runTask(q.manager->queueSongDownloads({a, b}, AudioQuality::origin)), 2);
        // The row goes after the file is in place and recorded, so zero rows is the point at which
        // files and local rows can be checked.
        QVERIFY(waitUntil([&] { return q.rows() == 0 && q.idle(); }, 20000));
        // The numbered name comes first because the list is sorted by name and a space sorts
        // before a dot.
        QCOMPARE(filesIn(q.folder), (QStringList{"Artist - Title (2).mp3", "Artist - Title.mp3"}));
        QCOMPARE(fileBytes(q.cachedPathOf(a)), one);
        QCOMPARE(fileBytes(q.cachedPathOf(b)), two);
        QCOMPARE(QFileInfo(q.cachedPathOf(a)).fileName(), QStringLiteral("Artist - Title.mp3"));
        // the lyric is looked for beside the queue
        QVERIFY(waitUntil([&] { return runTask(localSongById(a.rowKey))->savedLyrics == QStringLiteral("[00:01.00]la"); }));
        // The callback ran once for each song, in the order of completion, with the row key that
        // identifies the song.
        QCOMPARE(q.playedAgain, (QStringList{a.rowKey, b.rowKey}));
        // untranscoded files are asked for at once: their answer gives their size
        for (const RecordedRequest& r : q.server.requests(QStringLiteral("/rest/stream")))
            QCOMPARE(r.method, QByteArray("GET"));
        QVERIFY(!q.announced.isEmpty());
        // At some moment the queue must have announced both songs as active work. The exact number
        // of announcements is left open, as it depends on the progress of the transfers.
        QVERIFY(std::any_of(q.announced.cbegin(), q.announced.cend(),
                            [](const BackgroundTaskEvent& e) { return e.running && e.active && e.count == 2; }));
        QCOMPARE(q.announced.last().running, false);
        QCOMPARE(q.announced.last().route, QStringLiteral("/downloads"));
    }

    void queueingTwiceKeepsOneRowEach()
    {
        Queue q;
        // The server never answers, so neither song can finish and both rows are still there when
        // they are counted.
        q.server.route("*", QStringLiteral("/rest/stream"), FakeReply::hang());
        const SongRow a = q.storeSong(QStringLiteral("1"), QStringLiteral("One"));
        const SongRow b = q.storeSong(QStringLiteral("2"), QStringLiteral("Two"));
        QCOMPARE(runTask(q.manager->queueSongDownloads({a, b}, AudioQuality::origin)), 2);
        // The result is again 2 although no row is added: the call counts the songs it accepted,
        // not the rows it created.
        QCOMPARE(runTask(q.manager->queueSongDownloads({a, b}, AudioQuality::high)), 2);
        QCOMPARE(q.rows(), 2);
        QVERIFY(waitUntil([&] { return q.manager->taskCount() == 2; }));
        // The transfers still hang, so the queue is reset here instead of being waited for.
        q.manager->resetDownloadQueue();
    }

    void aDownloadedSongIsNotQueuedAgain()
    {
        Queue q;
        q.server.route("*", QStringLiteral("/rest/stream"), FakeReply::hang());
        SongRow a = q.storeSong(QStringLiteral("1"), QStringLiteral("One"));
        QDir().mkpath(q.folder);
        const QString file = QDir(q.folder).filePath(QStringLiteral("One.mp3"));
        QFile(file).open(QIODevice::WriteOnly);
        // A song counts as downloaded when its local row names a file and that file exists, so the
        // test makes both. The file is empty, so mere presence is enough for this check.
        a.local = LocalSongRow{a.rowKey, file};
        runTask(saveLocalSong(*a.local));
        a.local.reset();   // read from the table
        QCOMPARE(runTask(q.manager->queueSongDownloads({a}, AudioQuality::origin)), 0);
        QCOMPARE(q.rows(), 0);
    }

    void longSelectionsQueueInTheirOrder_data()
    {
        QTest::addColumn<int>("songs");              // songs "1" … "N" are stored
        QTest::addColumn<QList<int>>("picked");      // the selection by song number; 0: a key of no song
        QTest::addColumn<QList<int>>("queuedBefore");
        QList<int> newestFirst;
        for (int i = 150; i >= 1; --i)
            newestFirst << i;
        // 150 rows are too many for a single statement or two, and the descending order would show
        // at once if the rows were written in key order.
        QTest::newRow("rows for more than two statements, newest first") << 150 << newestFirst << QList<int>{};
        QList<int> shuffled;
        // 37 and 140 have no common factor, so the formula gives each number from 1 to 140 exactly
        // once, in mixed order: 1, 38, 75, 112, 9 and so on.
        for (int i = 0; i < 140; ++i)
            shuffled << (i * 37) % 140 + 1;
        // The zeros turn into a key that no song has, once near the start and once further in, so
        // that they fall among valid keys. The two songs appended next are in the list already.
        shuffled.insert(5, 0);
        shuffled.insert(100, 0);
        shuffled << shuffled[10] << shuffled[70];
        QTest::newRow("shuffled, songs twice, keys of no song, songs queued before")
            << 140 << shuffled << QList<int>{7, 64, 130};
    }

    // The rows are written many to a statement: their order, the first row of a song queued
    // twice and the rows queued before stay as when each was written on its own.
    void longSelectionsQueueInTheirOrder()
    {
        QFETCH(int, songs);
        QFETCH(QList<int>, picked);
        QFETCH(QList<int>, queuedBefore);
        Queue q;
        // Without a usable network nothing is downloaded, so the rows stay in the table exactly as
        // they were written and can be compared.
        q.manager->environment().networkUsable = [] { return false; };
        QList<SongRow> rows;
        for (int i = 1; i <= songs; ++i) {
            Song song = fixtureSong(QString::number(i));
            song.title = QStringLiteral("T%1").arg(i);
            song.artists = {QStringLiteral("Artist")};
            song.suffix = QStringLiteral("mp3");
            rows << SongRow::fromServer(song);
        }
        runTask(saveSongs(rows));
        auto keyOf = [&](int n) { return n == 0 ? QStringLiteral("no such song") : rows[n - 1].rowKey; };
        QList<SongRow> before;
        for (int n : queuedBefore)
            before << rows[n - 1];
        QCOMPARE(runTask(q.manager->queueSongDownloads(before, AudioQuality::high)), int(before.size()));

        // The expected rows are worked out one by one, as if each song were queued on its own.
        // Song 7, queued before at high quality, keeps its early place and that quality and gets
        // no second row at origin.
        QStringList keys;
        QStringList expected;
        QSet<int> seen;
        for (int n : queuedBefore) {
            expected << keyOf(n) + QStringLiteral("|Artist - T%1|%2").arg(n).arg(int(AudioQuality::high));
            seen.insert(n);
        }
        // This counts each pick that has a song, repeated ones too. In the shuffled case that is
        // 140 songs plus 2 repeats, so 142, although fewer rows are added.
        int withSong = 0;
        for (int n : picked) {
            keys << keyOf(n);
            if (n == 0)
                continue;
            ++withSong;
            if (!seen.contains(n))
                expected << keyOf(n) + QStringLiteral("|Artist - T%1|%2").arg(n).arg(int(AudioQuality::origin));
            seen.insert(n);
        }
        QCOMPARE(runTask(q.manager->queueSongKeyDownloads(keys, AudioQuality::origin)), withSong);
        QStringList queued;
        // The rowid grows with each insert, so this order is the order in which the rows were
        // written, and with it the order of the queue.
        for (const SqlRow& row : runTask(appDatabase()->rawQuery(
                 QStringLiteral("SELECT _id, title, quality FROM download_task ORDER BY rowid"))))
            queued << QStringList{row.value("_id").toString(), row.value("title").toString(),
                                  row.value("quality").toString()}.join(u'|');
        QCOMPARE(queued, expected);
    }

    void songKeysQueueAsTheirSongsDo_data()
    {
        QTest::addColumn<int>("quality");
        QTest::newRow("origin keeps each song's suffix") << int(AudioQuality::origin);
        QTest::newRow("a lower quality takes the transcoding format") << int(AudioQuality::high);
    }

    // A whole selection is queued by row keys: the tasks are the ones its songs would give, in
    // the keys' order; downloaded songs and keys no song has are left out.
    void songKeysQueueAsTheirSongsDo()
    {
        QFETCH(int, quality);
        Queue q;
        // The network is off so that the tasks stay in the table to be read, and no transfer
        // changes or removes them in between.
        q.manager->environment().networkUsable = [] { return false; };
        QDir().mkpath(q.folder);
        const QString present = QDir(q.folder).filePath(QStringLiteral("Four.mp3"));
        QFile(present).open(QIODevice::WriteOnly);
        auto store = [](const QString& id, const QString& title, const QStringList& artists,
                        std::optional<QString> path, std::optional<QString> suffix, std::optional<QString> cached) {
            Song song = fixtureSong(id);
            song.title = title;
            song.artists = artists;
            song.path = std::move(path);
            song.suffix = std::move(suffix);
            SongRow row = SongRow::fromServer(song);
            // The local part is filled in only when a cached path is given, so most of the songs
            // have no local row at all.
            if (cached) {
                row.local = LocalSongRow{};
                row.local->id = row.rowKey;
                row.local->cachedFilePath = *cached;
            }
            runTask(saveSongs({row}));
            return row.rowKey;
        };
        // The ids are deliberately not in ascending order, so a result sorted by key would be
        // noticed. Song "5" records a file that does not exist and is queued; song "4" records the
        // file made above and is left out. That makes 11 tasks from 12 keys.
        const QStringList keys{
            store("5", "Five", {"E"}, std::nullopt, QStringLiteral("ogg"), QDir(q.folder).filePath(QStringLiteral("gone.ogg"))),
            store("2", "Two", {"B"}, QStringLiteral("/m/Alpha/02 Two.live.flac"), QStringLiteral("flac"), std::nullopt),
            store("1", "One", {"A", "B"}, std::nullopt, QStringLiteral("mp3"), std::nullopt),
            store("4", "Four", {"D"}, std::nullopt, QStringLiteral("mp3"), present),
            store("3", "Three", {}, QString(), std::nullopt, std::nullopt),
            // the file title is cut from the stored bytes: paths of other shapes and scripts
            store("6", "Six", {"F"}, QStringLiteral("C:\\Music\\06 Six.mp3"), QStringLiteral("mp3"), std::nullopt),
            store("7", "Seven", {"歌手", "G"}, QStringLiteral("/Seven.mp3"), QStringLiteral("mp3"), std::nullopt),
            store("8", "八", {"H"}, QStringLiteral("/音乐/专辑/08 八.mp3"), QStringLiteral("mp3"), std::nullopt),
            store("9", "Nine", {"I"}, QStringLiteral("Nine"), QStringLiteral("mp3"), std::nullopt),
            // dots that belong to the title, and an extension in capitals
            store("10", "Broken", {"J"}, QStringLiteral("/m/1-08 Broken (feat. Friends).mp3"), QStringLiteral("mp3"), std::nullopt),
            store("11", "Night", {"K"}, QStringLiteral("/m/Night Pt. 2"), QStringLiteral("mp3"), std::nullopt),
            store("12", "Loud", {"L"}, QStringLiteral("/m/Loud.FLAC"), QStringLiteral("flac"), std::nullopt),
        };
        // Reading also empties the table. The second way of queueing then starts from nothing, and
        // its rows cannot be mistaken for those of the first.
        auto queued = [] {
            QStringList rows;
            for (const SqlRow& row : runTask(appDatabase()->rawQuery(
                     QStringLiteral("SELECT _id, title, suffix, quality FROM download_task ORDER BY rowid"))))
                rows << QStringList{row.value("_id").toString(), row.value("title").toString(), row.value("suffix").toString(),
                                    row.value("quality").toString()}.join(u'|');
            runTask(appDatabase()->execute(QStringLiteral("DELETE FROM download_task")));
            return rows;
        };
        QList<SongRow> songs;
        // The songs are read back from the table so that both ways start from the same stored
        // data.
        for (const QString& key : keys)
            songs << *runTask(songById(key));
        QCOMPARE(runTask(q.manager->queueSongDownloads(songs, AudioQuality(quality))), 11);
        const QStringList bySongs = queued();
        // A key that no song has is appended. It must be passed over without an error and without
        // being counted, so the result stays 11.
        QCOMPARE(runTask(q.manager->queueSongKeyDownloads(keys + QStringList{QStringLiteral("no such song")},
                                                          AudioQuality(quality))), 11);
        const QStringList byKeys = queued();
        QCOMPARE(byKeys, bySongs);
        const QString transcoded = enumName(GlobalSettings::instance().transform.transcodeFormats);
        // At origin quality a song keeps its own suffix; at any other quality tested here it takes
        // the format from the settings.
        auto suffix = [&](const char* own) { return quality == int(AudioQuality::origin) ? QString::fromLatin1(own) : transcoded; };
        const QString level = QString::number(quality);
        // The list repeats the expected tasks in full because two equal but wrong results would
        // pass the comparison above. keys[3] is absent as it is already downloaded. keys[4] has no
        // suffix of its own and takes the transcoding format even at origin, and with neither
        // artist nor path its title is plain "Three".
        QCOMPARE(byKeys, (QStringList{keys[0] + "|E - Five|" + suffix("ogg") + "|" + level,
                                      keys[1] + "|02 Two.live|" + suffix("flac") + "|" + level,
                                      keys[2] + "|A/B - One|" + suffix("mp3") + "|" + level,
                                      keys[4] + "|Three|" + transcoded + "|" + level,
                                      keys[5] + "|06 Six|" + suffix("mp3") + "|" + level,
                                      keys[6] + "|歌手/G - Seven|" + suffix("mp3") + "|" + level,
                                      keys[7] + "|08 八|" + suffix("mp3") + "|" + level,
                                      keys[8] + "|Nine|" + suffix("mp3") + "|" + level,
                                      keys[9] + "|1-08 Broken (feat. Friends)|" + suffix("mp3") + "|" + level,
                                      keys[10] + "|Night Pt. 2|" + suffix("mp3") + "|" + level,
                                      keys[11] + "|Loud|" + suffix("flac") + "|" + level}));
    }

    // The connection drops half-way: the task fails, no file is left, and the next task runs.
    void aCutTransferLeavesNoFile()
    {
        Queue q;
        // With no retry delays the first failure is final, so the test does not have to move the
        // clock.
        q.manager->environment().retryDelaysMs = {};
        const QByteArray full = audioBytes(200000, 'c');
        // The first answer announces 200,000 bytes and closes after 90,000; the second sends the
        // same body whole. The difference in outcome can then come only from the cut.
        q.serveAll({{"1", FakeReply::ok(full, "audio/mpeg").closeMidBody(90000)}, {"2", FakeReply::ok(full, "audio/mpeg")}});
        const SongRow a = q.storeSong(QStringLiteral("1"), QStringLiteral("Cut"));
        const SongRow b = q.storeSong(QStringLiteral("2"), QStringLiteral("Whole"));
        runTask(q.manager->queueSongDownloads({a, b}, AudioQuality::origin));
        // One row stays: that of the failed song. The other one went when its download finished.
        QVERIFY(waitUntil([&] { return q.rows() == 1 && q.idle(); }, 20000));
        QCOMPARE(filesIn(q.folder), QStringList{"Artist - Whole.mp3"});
        const QList<DownloadTask> left = runTask(allDownloadTasks());
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first().id, a.rowKey);
        QCOMPARE(left.first().status, DownloadStatus::failed);
        // the stored URL has no credentials
        QVERIFY(!left.first().downloadUrl.contains(QStringLiteral("secret")));
        // The address ends with the path, so the query, which carries the login of such requests,
        // was not stored.
        QVERIFY(left.first().downloadUrl.endsWith(QStringLiteral("/rest/stream")));
        QVERIFY(q.cachedPathOf(a).isEmpty());
    }

    // Pausing the task that downloads: the row stays paused, its partial file goes, and the
    // queue is free to start again.
    void pausingTheRunningTask()
    {
        Queue q;
        q.server.route("HEAD", QStringLiteral("/rest/stream"), FakeReply::ok().withHeader("Content-Length", "400000"));
        // 400,000 bytes in pieces of 1,000 keep the transfer going long enough for the partial
        // file to be seen and the pause to arrive in the middle.
        q.server.route("GET", QStringLiteral("/rest/stream"), FakeReply::ok(audioBytes(400000, 'g'), "audio/mpeg").slowBody(1000, 20));
        const SongRow a = q.storeSong(QStringLiteral("1"), QStringLiteral("Slow"));
        runTask(q.manager->queueSongDownloads({a}, AudioQuality::origin));
        QVERIFY(waitUntil([&] { return filesIn(q.folder).size() == 1; }, 20000));
        QCOMPARE(filesIn(q.folder).first(), QStringLiteral("Artist - Slow.mp3.vl-part"));
        // The status is set on the copy so that the toggle means a pause, whatever the table holds
        // at this moment.
        DownloadTask running = runTask(allDownloadTasks()).first();
        running.status = DownloadStatus::downloading;
        runTask(q.manager->toggleDownloadTask(running));
        QVERIFY(waitUntil([&] { return filesIn(q.folder).isEmpty() && q.idle(); }, 20000));
        // A late step of the stopped transfer gets time to run here. If it wrote to the row after
        // the pause, the status check below would catch it.
        QTest::qWait(50);
        QCOMPARE(runTask(allDownloadTasks()).first().status, DownloadStatus::paused);
        QVERIFY(!q.manager->running());
        // resumed, it downloads again from the start
        q.server.route("GET", QStringLiteral("/rest/stream"), FakeReply::ok(audioBytes(400000, 'g'), "audio/mpeg"));
        // The same call on a row that reads paused starts the download again. The route was
        // replaced first, so the second transfer is not slowed.
        runTask(q.manager->toggleDownloadTask(runTask(allDownloadTasks()).first()));
        QVERIFY(waitUntil([&] { return q.rows() == 0 && q.idle(); }, 20000));
        QCOMPARE(fileBytes(q.cachedPathOf(a)), audioBytes(400000, 'g'));
    }

    // What a killed program leaves: a pending row and a partial file. The next start finishes it
    // under the free name.
    void aKilledDownloadResumes()
    {
        Queue q;
        const SongRow a = q.storeSong(QStringLiteral("1"), QStringLiteral("Again"));
        q.server.route("*", QStringLiteral("/rest/stream"), FakeReply::ok(audioBytes(3000, 'h'), "audio/mpeg"));
        DownloadTask task = downloadTaskFromSong(a, AudioQuality::origin, AudioFormat::mp3, QDateTime::currentDateTime());
        // The task is written straight to the table, past the manager, just as the manager of a
        // new program run would find it.
        runTask(insertDownloadTasks({task}));
        QDir().mkpath(q.folder);
        QFile stale(QDir(q.folder).filePath(QStringLiteral("Artist - Again.mp3.vl-part")));
        stale.open(QIODevice::WriteOnly);
        // The four stale bytes must be neither kept nor continued: the finished file has to be
        // exactly the 3,000 bytes served, under the name without a number.
        stale.write("half");
        stale.close();
        QCOMPARE(runTask(q.manager->refreshDownloadQueue()), 1);
        QVERIFY(waitUntil([&] { return q.rows() == 0 && q.idle(); }, 20000));
        QCOMPARE(filesIn(q.folder), QStringList{"Artist - Again.mp3"});
        QCOMPARE(fileBytes(q.cachedPathOf(a)), audioBytes(3000, 'h'));
    }

    void aMissingSongRowIsRemoved()
    {
        Queue q;
        LogCapture log;
        DownloadTask task;
        // The key has the form of a song on server "S1", but no song row with it was stored.
        task.id = QStringLiteral("subsonic_S1_default_gone");
        task.title = QStringLiteral("Gone");
        task.suffix = QStringLiteral("mp3");
        task.createTime = QDateTime::currentDateTime();
        runTask(insertDownloadTasks({task}));
        runTask(q.manager->refreshDownloadQueue());
        QVERIFY(waitUntil([&] { return q.rows() == 0 && q.idle(); }));
        // The removal is logged with the key of the task, so the lost row can be traced.
        QVERIFY(log.contains(QStringLiteral("下载任务对应的歌曲不存在: subsonic_S1_default_gone")));
    }

    void noNetworkStartsNothing()
    {
        Queue q;
        q.manager->environment().networkUsable = [] { return false; };
        // The task is queued and counted, but the server sees no request and the queue does not
        // count as running.
        runTask(q.manager->queueSongDownloads({q.storeSong(QStringLiteral("1"), QStringLiteral("S"))}, AudioQuality::origin));
        QVERIFY(waitUntil([&] { return q.manager->taskCount() == 1; }));
        QCOMPARE(q.server.requestCount(), 0);
        QVERIFY(!q.manager->running());
    }

    void automaticDownloadsSkipAMobileNetwork()
    {
        Queue q;
        LogCapture log;
        q.server.route("*", QStringLiteral("/rest/stream"), FakeReply::hang());
        GlobalSettings::instance().transform.autoDownloadSongTypes = QStringList{"starred_music"};
        QStringList asked;
        // The replacement records which rule it was asked for and returns one stored song, so the
        // test can tell a skipped run from one that found nothing.
        q.manager->environment().autoDownloadSongs = [&](QString rule, std::shared_ptr<MusicService>) -> QCoro::Task<QList<SongRow>> {
            asked << rule;
            co_return QList<SongRow>{q.storeSong(QStringLiteral("1"), QStringLiteral("S"))};
        };
        // The manager's environment is changed in place and takes effect at the next call. On a
        // mobile network the run stops before the rules are even evaluated, which is why `asked`
        // stays empty.
        q.manager->environment().onMobileNetwork = [] { return true; };
        runTask(q.manager->autoDownloadSongs());
        QVERIFY(log.contains(QStringLiteral("当前为移动网络，跳过自动下载")));
        QVERIFY(asked.isEmpty());
        q.manager->environment().onMobileNetwork = [] { return false; };
        runTask(q.manager->autoDownloadSongs());
        QCOMPARE(asked, QStringList{"starred_music"});
        QVERIFY(waitUntil([&] { return q.rows() == 1; }));
        q.manager->resetDownloadQueue();
    }

    void clearingDeletesTheSectionsTasks()
    {
        Queue q;
        q.server.route("*", QStringLiteral("/rest/stream"), FakeReply::hang());
        runTask(q.manager->queueSongDownloads({q.storeSong(QStringLiteral("1"), QStringLiteral("S")),
                                               q.storeSong(QStringLiteral("2"), QStringLiteral("T"))},
                                              AudioQuality::origin));
        // Waiting for a request makes sure that a transfer is under way, so clearing has to stop
        // running work and not just delete rows.
        QVERIFY(q.server.waitForRequests(1));
        // An empty list means no tasks, not all of them: the call returns false and both rows
        // stay.
        QVERIFY(!runTask(q.manager->clearDownloadTasks({})));
        QCOMPARE(q.rows(), 2);
        QVERIFY(runTask(q.manager->clearDownloadTasks(runTask(allDownloadTasks()))));
        QCOMPARE(q.rows(), 0);
        QVERIFY(waitUntil([&] { return q.idle() && q.manager->taskCount() == 0; }));
    }

    // Songs queued on one server and fetched after the user switched to another: each is asked
    // of its own server, which the other never hears of.
    void aDownloadAsksTheSongsOwnServer()
    {
        Queue q;
        FakeHttpServer other;
        // The other server would answer with an error in the manner of Subsonic, sent with status
        // 200. A request that went astray would thus be counted and would also spoil the file.
        other.route("*", QStringLiteral("/rest/stream"),
                    FakeReply::xml(R"(<subsonic-response status="failed" version="1.16.1"><error code="70" message="Song not found"/></subsonic-response>)"));
        const QByteArray one = audioBytes(150000, 'k');
        const QByteArray two = audioBytes(90000, 'l');
        q.serveAll({{"1", FakeReply::ok(one, "audio/flac")}, {"2", FakeReply::ok(two, "audio/flac")}});
        const SongRow a = q.storeSong(QStringLiteral("1"), QStringLiteral("Crossroads Again"));
        const SongRow b = q.storeSong(QStringLiteral("2"), QStringLiteral("Later"));
        // The program's own lyric lookup after each download.
        DownloadEnvironment env = q.manager->environment();
        // Clearing the function brings back the program's own lookup, so that the lyric requests
        // can be counted on the servers.
        env.findLyric = {};
        // The network stays off until the current server has changed. Otherwise the songs could be
        // fetched before the switch, and the test would show nothing.
        env.networkUsable = [] { return false; };
        q.manager = std::make_unique<DownloadManager>(env);
        QCOMPARE(runTask(q.manager->queueSongDownloads({a, b}, AudioQuality::origin)), 2);
        q.switchToAnotherServer(QStringLiteral("S2"), other.baseUrl() + u'/');
        QCOMPARE(musicServiceManager().currentMusicServer()->server().id(), QStringLiteral("S2"));
        q.manager->environment().networkUsable = [] { return true; };
        runTask(q.manager->refreshDownloadQueue());
        // Lyrics are looked up beside the queue and may outlast it, so the wait includes them;
        // counting earlier could find fewer than two requests.
        QVERIFY(waitUntil([&] { return q.rows() == 0 && q.idle() && q.manager->lyricsWaiting() == 0; }, 20000));
        // the lyrics too were asked of the songs' own server
        QCOMPARE(q.server.requests(QStringLiteral("/rest/getLyrics")).size(), 2);
        QCOMPARE(other.requestCount(), 0);
        QCOMPARE(fileBytes(q.cachedPathOf(a)), one);
        QCOMPARE(fileBytes(q.cachedPathOf(b)), two);
    }

    void answersThatAreNotTheSongFail_data()
    {
        QTest::addColumn<FakeReply>("reply");
        // A size of 0 stands for a song whose size is not known, so the answer cannot be judged by
        // its length.
        QTest::addColumn<qint64>("songSize");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("detail");
        // The content type claims audio while the body is an XML error. The body itself has to be
        // looked at, and its message becomes the detail.
        QTest::newRow("an XML error as 200, sent as audio")
            << FakeReply::ok(R"(<?xml version="1.0" encoding="UTF-8"?><subsonic-response xmlns="http://subsonic.org/restapi" )"
                             R"(status="failed" version="1.15.0"><error code="70" message="Song not found"/></subsonic-response>)",
                             "audio/flac")
            << 0LL << int(DownloadFailureKind::notAudio) << "Song not found";
        QTest::newRow("a JSON error")
            << FakeReply::json(R"({"subsonic-response":{"status":"failed","error":{"code":70,"message":"Song gone"}}})")
            << 0LL << int(DownloadFailureKind::notAudio) << "Song gone";
        // The double space and the line break are reduced, so the reason fits on one line as
        // "Transcoder busy".
        QTest::newRow("a text page") << FakeReply::text(QStringLiteral("Transcoder  busy\n")) << 0LL
                                     << int(DownloadFailureKind::notAudio) << "Transcoder busy";
        QTest::newRow("an empty answer") << FakeReply::ok({}, "audio/mpeg") << 0LL << int(DownloadFailureKind::notAudio) << "";
        // The bytes are declared as audio and arrive complete, but 191 of 8,388,608 is too little
        // to be the song. The detail gives both numbers, received first.
        QTest::newRow("far below the song's size") << FakeReply::ok(audioBytes(191, 'm'), "audio/mpeg") << 8388608LL
                                                   << int(DownloadFailureKind::notAudio) << "191 / 8388608";
        QTest::newRow("a refusal with its words") << FakeReply::withStatus(404, "Song not found") << 0LL
                                                  << int(DownloadFailureKind::httpStatus) << "404: Song not found";
        // the audio of an answer is no reason to show
        const auto audioWith = [](int status, QByteArray body) {
            // The reply starts as a normal audio answer and only its status is changed, so the
            // content type stays audio/mpeg for a refusal too.
            FakeReply reply = FakeReply::ok(body, "audio/mpeg");
            reply.status = status;
            return reply;
        };
        // The request asked for no range, so a 206 holds just a piece of the file. It must fail
        // even though the song's size is unknown and the bytes look like audio.
        QTest::newRow("a part of the song nobody asked for")
            << audioWith(206, audioBytes(5000, 'q')).withHeader("Content-Range", "bytes 0-4999/90000") << 0LL
            << int(DownloadFailureKind::partialAnswer) << "";
        // The detail is the bare status. Compare the 404 above, whose text body is added after a
        // colon.
        QTest::newRow("a refusal sent as audio") << audioWith(403, audioBytes(3000, 'r')) << 0LL
                                                 << int(DownloadFailureKind::httpStatus) << "403";
    }
    // An answer that is not the song fails its task with what the server said, leaves no file,
    // and is not tried again: the server will say the same.
    void answersThatAreNotTheSongFail()
    {
        QFETCH(FakeReply, reply);
        QFETCH(qint64, songSize);
        QFETCH(int, kind);
        QFETCH(QString, detail);
        Queue q;
        // A HEAD would be answered with a plausible length, so a failure here cannot be blamed on
        // a size that could not be found out.
        q.server.route("HEAD", QStringLiteral("/rest/stream"), FakeReply::ok().withHeader("Content-Length", "1000"));
        q.server.route("GET", QStringLiteral("/rest/stream"), reply);
        SongRow a = q.storeSong(QStringLiteral("1"), QStringLiteral("Crossroads Again"));
        a.size = songSize;
        runTask(saveSongs({a}));
        runTask(q.manager->queueSongDownloads({a}, AudioQuality::origin));
        // The emptiness check comes first because first() must not be called on an empty list.
        QVERIFY(waitUntil([&] { return q.idle() && !runTask(allDownloadTasks()).isEmpty()
                                       && runTask(allDownloadTasks()).first().status == DownloadStatus::failed; }, 20000));
        QCOMPARE(int(q.failureOf(a.rowKey).kind), kind);
        QCOMPARE(q.failureOf(a.rowKey).detail, detail);
        QCOMPARE(filesIn(q.folder), QStringList{});
        QVERIFY(q.cachedPathOf(a).isEmpty());
        // The retry delays are left at their defaults here, so a single GET shows that such
        // answers are final by their kind and not for want of further tries.
        QCOMPARE(q.streamRequests(q.server), 1);
    }

    void cutTransfersFail_data()
    {
        // Values from 0 up are cast to a Hostility and served through the hostile server; the
        // negative ones use the plain fake server alone.
        QTest::addColumn<int>("hostility"); // -1: the plain fake's cut answer; -2: its whole answer
        QTest::addColumn<qint64>("songSize");
        QTest::newRow("no length, closed after 3,072,000 of the song's 8 MiB") << int(Hostility::cut) << 8388608LL;
        QTest::newRow("chunked, closed before the last chunk, size unknown") << -1 << 0LL;
        // HTTP sees nothing wrong with a chunked body cut inside a chunk except the missing end,
        // and the song's size is unknown, so the broken framing is the one sign left.
        QTest::newRow("chunked, closed in the middle of a chunk, size unknown") << int(Hostility::cutMidChunk) << 0LL;
        // the start of the song, sent whole as an answer of its own
        QTest::newRow("1.3 MB of audio for a song of 57.3 MB") << -2 << 57296875LL;
    }
    // A body that ends before the song does is no song, whether or not a length was announced;
    // it is tried again after a pause on the clock, then fails, and leaves no file.
    void cutTransfersFail()
    {
        QFETCH(int, hostility);
        QFETCH(qint64, songSize);
        Queue q(MusicServerType::jellyfin);
        // One delay allows two tries in all, with 4,000 ms between them on the manual clock.
        q.manager->environment().retryDelaysMs = {4000};
        HostileServer hostile(q.server.url());
        // For the negative cases this setting has no effect, since the songs then stream directly
        // from q.server and never pass through the hostile one.
        hostile.misbehave("/rest/stream", hostility < 0 ? Hostility::cut : Hostility(hostility));
        hostile.setBodyBytes(8388608);
        hostile.setStallAfterBytes(3072000);
        // The case -2 sends its 1,323,044 bytes as a complete answer, so only the stored size of
        // 57,296,875 shows that the song is not whole. The case -1 closes a chunked body of
        // 500,000 bytes after 200,000.
        q.server.route("GET", QStringLiteral("/rest/stream"),
                       hostility == -2 ? FakeReply::ok(audioBytes(1323044, 's'), "audio/mpeg")
                                       : FakeReply::ok(audioBytes(500000, 'n'), "audio/mpeg").chunked().closeMidBody(200000));
        if (hostility >= 0)
            q.streamFrom(hostile.baseUrl());
        SongRow a = q.storeSong(QStringLiteral("1"), QStringLiteral("Cut"));
        a.size = songSize;
        runTask(saveSongs({a}));
        LogCapture log;
        const QString cut = QStringLiteral("下载歌曲失败：传输提前结束");
        runTask(q.manager->queueSongDownloads({a}, AudioQuality::origin));
        // the second try waits for the clock
        QVERIFY2(log.waitFor(cut, 20000), qPrintable(log.dump()));
        // Time passes for the event loop but not for the manual clock, so the log still holds one
        // failure. The row records no reason while a try is left.
        processEvents(100);
        QCOMPARE(log.count(cut, true), 1);
        QCOMPARE(q.failureOf(a.rowKey).kind, DownloadFailureKind::none);
        // The partial file is gone and no bytes move, so the clock advances by 1,000 ms a turn
        // until the pause of 4,000 ms is over and the second try has failed too.
        QVERIFY2(q.waitWithClock([&] { return q.idle() && q.rows() == 1 && runTask(allDownloadTasks()).first().status == DownloadStatus::failed; }),
                 qPrintable(log.dump()));
        QCOMPARE(log.count(cut, true), 2);
        QCOMPARE(q.failureOf(a.rowKey).kind, DownloadFailureKind::cut);
        // In this case both sizes are known, so the detail can name the bytes received and those
        // expected.
        if (hostility == -2)
            QCOMPARE(q.failureOf(a.rowKey).detail, DownloadFailure::bytesDetail(1323044, 57296875));
        QCOMPARE(filesIn(q.folder), QStringList{});
        QVERIFY(q.cachedPathOf(a).isEmpty());
    }

    // A server that stops sending mid-body: the silence is given up on after the idle time, the
    // download tried again after growing pauses, and after the last try the task fails with its
    // reason and no partial file. Every wait is on the test's clock.
    void aStalledDownloadIsGivenUpOn()
    {
        Queue q(MusicServerType::jellyfin);
        // Two delays allow three tries in all, and the counts of 3 further down follow from that.
        q.manager->environment().retryDelaysMs = {5000, 20000};
        HostileServer hostile(q.server.url());
        hostile.misbehave("/rest/stream", Hostility::stall);
        hostile.setBodyBytes(400000);
        hostile.setStallAfterBytes(100000);
        q.streamFrom(hostile.baseUrl());
        const SongRow a = q.storeSong(QStringLiteral("1"), QStringLiteral("Stalled"));
        runTask(q.manager->queueSongDownloads({a}, AudioQuality::origin));
        // The wait ends when the server has sent its 100,000 bytes and gone silent, so the steps
        // below start from a transfer that has really stalled.
        QVERIFY(waitUntil([&] { return hostile.hostileRequests() == 1 && hostile.bytesSent() == 100000; }, 20000));
        // without the clock moving, the stalled transfer waits
        processEvents(200);
        QVERIFY(!q.idle());
        QCOMPARE(hostile.hostileRequests(), 1);
        LogCapture log;
        // Each stall has to run out on the clock before the try is given up, and then the pause
        // before the next one. waitWithClock moves the clock only while the partial file does not
        // grow, so bytes still arriving are not mistaken for silence.
        QVERIFY(q.waitWithClock([&] { return q.idle(); }));
        // the first try, and two more after their pauses
        QCOMPARE(log.count(QStringLiteral("下载歌曲失败：服务器长时间没有发送数据"), true), 3);
        QCOMPARE(hostile.hostileRequests(), 3);
        const QList<DownloadTask> left = runTask(allDownloadTasks());
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first().status, DownloadStatus::failed);
        QCOMPARE(q.failureOf(a.rowKey).kind, DownloadFailureKind::stalled);
        // Each of the three tries had written up to 100,000 bytes, and none of that may remain.
        QCOMPARE(filesIn(q.folder), QStringList{});
        // the user's retry, once the network is back, downloads the whole song
        hostile.behave();
        const QByteArray whole = audioBytes(400000, 'o');
        // The hostile server was built in front of q.server, so once it behaves the song comes
        // from the route set here.
        q.serve(QStringLiteral("1"), FakeReply::ok(whole, "audio/mpeg"));
        // The toggle on a failed task means a new try. The task ends without a row, which is why
        // the failure read at the end is none.
        runTask(q.manager->toggleDownloadTask(left.first()));
        QVERIFY(waitUntil([&] { return q.rows() == 0 && q.idle(); }, 20000));
        QCOMPARE(fileBytes(q.cachedPathOf(a)), whole);
        QCOMPARE(q.failureOf(a.rowKey).kind, DownloadFailureKind::none);
    }

    void aStoppedRunIsTakenUpWhereItStopped_data()
    {
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<QString>("leftAs");      // the file name the stop left in the folder
        QTest::addColumn<int>("leftBytes");
        QTest::addColumn<QStringList>("filesAfter");
        QTest::addColumn<int>("downloads");       // GETs of the next start
        // The path is recorded while the complete bytes still have their temporary name. The next
        // start only has to rename the file, so no GET is expected.
        QTest::newRow("after the record, before the move") << true << "Artist - Again.mp3.vl-part" << 3000
                                                           << QStringList{"Artist - Again.mp3"} << 0;
        QTest::newRow("after the move, before the task went") << true << "Artist - Again.mp3" << 3000
                                                              << QStringList{"Artist - Again.mp3"} << 0;
        // Nothing records this file, but it has the expected name and exactly the song's 3,000
        // bytes, so it is taken as the finished download.
        QTest::newRow("a file of an older run, not recorded") << false << "Artist - Again.mp3" << 3000
                                                              << QStringList{"Artist - Again.mp3"} << 0;
        // With 10 bytes in place of 3,000 the file cannot be the song. It is left alone, the song
        // is fetched once and takes the numbered name.
        QTest::newRow("another file of that name stays another")
            << false << "Artist - Again.mp3" << 10 << QStringList{"Artist - Again (2).mp3", "Artist - Again.mp3"} << 1;
    }
    // What a kill leaves at each step of finishing a download: the next start (its repair of the
    // recorded paths, then the queue) ends with one whole file, recorded, and no second copy.
    void aStoppedRunIsTakenUpWhereItStopped()
    {
        QFETCH(bool, recorded);
        QFETCH(QString, leftAs);
        QFETCH(int, leftBytes);
        QFETCH(QStringList, filesAfter);
        QFETCH(int, downloads);
        Queue q;
        const QByteArray whole = audioBytes(3000, 'h');
        q.server.route("*", QStringLiteral("/rest/stream"), FakeReply::ok(whole, "audio/mpeg"));
        SongRow a = q.storeSong(QStringLiteral("1"), QStringLiteral("Again"));
        // The stored size is what lets the next start tell its own finished file from a foreign
        // one, so it has to match the served body.
        a.size = whole.size();
        runTask(saveSongs({a}));
        runTask(insertDownloadTasks({downloadTaskFromSong(a, AudioQuality::origin, AudioFormat::mp3, QDateTime::currentDateTime())}));
        QDir().mkpath(q.folder);
        const QString finalPath = QDir(q.folder).filePath(QStringLiteral("Artist - Again.mp3"));
        QFile left(QDir(q.folder).filePath(leftAs));
        QVERIFY(left.open(QIODevice::WriteOnly));
        // A file of the full length gets the real content; a shorter one gets bytes from another
        // seed, so a mix-up would show in the final comparison.
        left.write(leftBytes == whole.size() ? whole : audioBytes(leftBytes, 'z'));
        left.close();
        // The final path is recorded even in the case where the file still has its temporary name,
        // since that is the state between the record and the move.
        if (recorded)
            runTask(recordDownloadedFile(a.rowKey, finalPath));
        // the next start
        runTask(repairLocalSongPaths());
        // The repair of the paths has to come before the queue starts, as the queue relies on the
        // recorded path to see what is already there.
        QCOMPARE(runTask(q.manager->refreshDownloadQueue()), 1);
        QVERIFY(waitUntil([&] { return q.rows() == 0 && q.idle(); }, 20000));
        QCOMPARE(filesIn(q.folder), filesAfter);
        QCOMPARE(q.streamRequests(q.server), downloads);
        QCOMPARE(fileBytes(q.cachedPathOf(a)), whole);
    }

    // A lyric API that never answers holds up no download: every song of the queue is in place
    // while the first lyric is still asked for.
    void aSilentLyricApiHoldsNoDownload()
    {
        Queue q;
        // Held in an optional so that this server can be destroyed in the middle of the test,
        // while `q` lives on.
        std::optional<HostileServer> lyrics(std::in_place);
        lyrics->misbehave("/lyrics", Hostility::silent);
        GlobalSettings::instance().customApi.lyricUrl = lyrics->baseUrl() + QStringLiteral("lyrics");
        GlobalSettings::instance().customApi.preferServerApi = false;
        q.manager->environment().findLyric = nullptr;
        // The new manager copies its surroundings from the old one, so it is built before that one
        // is reset. Being declared after the servers, it is also destroyed before them.
        DownloadManager program(q.manager->environment());  // the program's own lyric search
        q.manager.reset();
        const QByteArray body = audioBytes(20000, 'p');
        q.server.route("*", QStringLiteral("/rest/stream"), FakeReply::ok(body, "audio/mpeg"));
        QList<SongRow> songs;
        for (int i = 1; i <= 3; ++i)
            songs << q.storeSong(QString::number(i), QStringLiteral("Song %1").arg(i));
        runTask(program.queueSongDownloads(songs, AudioQuality::origin));
        // q.idle() cannot be used from here on, because it would reach through the manager that
        // was just reset.
        QVERIFY(waitUntil([&] { return q.rows() == 0 && !program.running(); }, 20000));
        for (const SongRow& song : std::as_const(songs))
            QCOMPARE(fileBytes(q.cachedPathOf(song)), body);
        // the songs are in place, and the first lookup waits on the silent API
        QVERIFY(waitUntil([&] { return lyrics->hostileRequests() >= 1; }, 20000));
        // A lookup is still outstanding although no row is left, so the lyrics do not count as
        // part of the download.
        QVERIFY(program.lyricsWaiting() > 0);
        QCOMPARE(q.rows(), 0);
        // The lyric API goes away: the lookups end while the servers they ask are still there.
        lyrics.reset();
        // Destroying the server closes its connections. The silent lookup then fails and the
        // waiting count can fall to zero without the clock being moved.
        QVERIFY(waitUntil([&] { return program.lyricsWaiting() == 0; }, 20000));
    }

    // A HEAD for a transcoded file starts a transcoder on some servers that never ends: over two
    // starts of the program, whatever a HEAD would answer, each song is one GET and nothing else.
    void songsAreFetchedWithoutAskingTheirSizeOverTwoStarts_data()
    {
        QTest::addColumn<MusicServerType>("kind");
        QTest::addColumn<AudioQuality>("quality");
        QTest::addColumn<FakeReply>("head");
        // A length of 0 in the HEAD answer could be taken for an empty file. The whole body
        // arrives all the same, since no HEAD is sent.
        QTest::newRow("transcoded, still preparing") << MusicServerType::subsonic << AudioQuality::standard
                                                     << FakeReply::ok().withHeader("Content-Length", "0");
        QTest::newRow("transcoded, chunked") << MusicServerType::subsonic << AudioQuality::standard << FakeReply::ok().chunked();
        // Raw bytes are needed for an answer that has neither a length nor chunks, where closing
        // the connection marks the end.
        QTest::newRow("transcoded, no length")
            << MusicServerType::subsonic << AudioQuality::high
            << FakeReply::rawBytes("HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nConnection: close\r\n\r\n");
        QTest::newRow("jellyfin, untranscoded") << MusicServerType::jellyfin << AudioQuality::origin
                                                << FakeReply::ok().withHeader("Content-Length", "7000");
    }
    void songsAreFetchedWithoutAskingTheirSizeOverTwoStarts()
    {
        QFETCH(MusicServerType, kind);
        QFETCH(AudioQuality, quality);
        QFETCH(FakeReply, head);
        Queue q(kind);
        const QByteArray body = audioBytes(7000, 's');
        // HEAD has a route of its own so that one sent by mistake would get the answer under test
        // and be counted below, instead of failing for some other reason.
        q.server.route("HEAD", QStringLiteral("/rest/stream"), head);
        q.server.route("GET", QStringLiteral("/rest/stream"), FakeReply::ok(body, "audio/mpeg"));
        const SongRow a = q.storeSong(QStringLiteral("1"), QStringLiteral("One"));
        const SongRow b = q.storeSong(QStringLiteral("2"), QStringLiteral("Two"));
        runTask(q.manager->queueSongDownloads({a}, quality));
        QVERIFY(waitUntil([&] { return q.rows() == 0 && q.idle(); }, 20000));
        // The second song goes through a new manager over the same server, so neither a first use
        // nor a remembered answer may lead to a HEAD.
        q.restart();
        runTask(q.manager->queueSongDownloads({b}, quality));
        QVERIFY(waitUntil([&] { return q.rows() == 0 && q.idle(); }, 20000));
        QCOMPARE(q.streamRequests(q.server, "HEAD"), 0);
        QCOMPARE(q.streamRequests(q.server, "GET"), 2);
        QCOMPARE(fileBytes(q.cachedPathOf(a)), body);
        QCOMPARE(fileBytes(q.cachedPathOf(b)), body);
    }

    // Several songs download at once, never more than the set number.
    void severalSongsDownloadAtOnce()
    {
        Queue q;
        q.manager->environment().parallelDownloads = 3;
        // The gate holds back each answer, so started downloads stay open and can be counted at
        // leisure.
        auto gate = std::make_shared<AnswerGate>();
        gate->holding = true;
        const QByteArray body = audioBytes(40000, 't');
        q.server.route("GET", QStringLiteral("/rest/stream"), FakeReply::ok(body, "audio/mpeg").heldBy(gate));
        QList<SongRow> songs;
        for (int i = 1; i <= 7; ++i)
            songs << q.storeSong(QString::number(i), QStringLiteral("Song %1").arg(i));
        runTask(q.manager->queueSongDownloads(songs, AudioQuality::origin));
        QVERIFY(waitUntil([&] { return q.streamRequests(q.server) == 3; }, 20000));
        // The time is for a fourth request, which would arrive within it if the limit of 3 did not
        // hold.
        processEvents(300);
        QCOMPARE(q.streamRequests(q.server), 3);
        QCOMPARE(q.manager->downloadingTaskIds().size(), 3);
        // Opening the gate releases the three held answers, and turning the holding off lets the
        // remaining four songs through without waiting.
        gate->open();
        gate->holding = false;
        QVERIFY(waitUntil([&] { return q.rows() == 0 && q.idle(); }, 20000));
        for (const SongRow& song : std::as_const(songs))
            QCOMPARE(fileBytes(q.cachedPathOf(song)), body);
    }

    // A song whose server keeps failing it waits for its next try on the clock while the songs
    // after it download; once the server sends it, the next try brings it.
    void aFailingSongHoldsNoOther()
    {
        Queue q;
        // The first delay of 5,000 ms is the one that matters here; the longer ones make sure that
        // the song does not run out of tries.
        q.manager->environment().retryDelaysMs = {5000, 20000, 60000};
        const QByteArray body = audioBytes(30000, 'u');
        // The handler captures `busy` by reference, so changing the variable later changes the
        // server's answer without a new route.
        bool busy = true;
        q.server.route("GET", QStringLiteral("/rest/stream"), [&](const RecordedRequest& r) {
            return busy && r.query(QStringLiteral("id")) == QLatin1String("1") ? FakeReply::withStatus(503, "Busy")
                                                                            : FakeReply::ok(body, "audio/mpeg");
        });
        QList<SongRow> songs;
        for (int i = 1; i <= 6; ++i)
            songs << q.storeSong(QString::number(i), QStringLiteral("Song %1").arg(i));
        runTask(q.manager->queueSongDownloads(songs, AudioQuality::origin));
        // the clock stands still: the first song's retry never falls due, the others come
        QVERIFY(waitUntil([&] { return q.rows() == 1; }, 20000));
        // The loop starts at 1 because the song at index 0 is the one that is being refused.
        for (int i = 1; i < songs.size(); ++i)
            QCOMPARE(fileBytes(q.cachedPathOf(songs[i])), body);
        // The queue still counts as running while a retry is due later. The waiting song is
        // pending and carries no failure, so it does not look given up.
        QVERIFY(q.manager->running());
        const QList<DownloadTask> waiting = runTask(allDownloadTasks());
        QCOMPARE(waiting.first().status, DownloadStatus::pending);
        QCOMPARE(q.failureOf(songs[0].rowKey).kind, DownloadFailureKind::none);
        processEvents(200);
        // Six requests are one for each song. A retry that ignored the clock would have made a
        // seventh by now.
        QCOMPARE(q.streamRequests(q.server), 6);
        // the server sends it now: the try after the pause downloads it
        busy = false;
        // Five seconds is exactly the first delay, so one further request follows and brings the
        // total to 7.
        q.clock.advance(std::chrono::seconds(5));
        QVERIFY(waitUntil([&] { return q.rows() == 0 && q.idle(); }, 20000));
        QCOMPARE(fileBytes(q.cachedPathOf(songs[0])), body);
        QCOMPARE(q.streamRequests(q.server), 7);
    }

    // The pages that list songs fetch their list again once a batch has downloaded, not once
    // for every song of it.
    void songListsHearOncePerBatch()
    {
        Queue q;
        // The lookup finds nothing, so no saved lyric can be the cause of a list change.
        q.manager->environment().findLyric = [](SongRow) -> QCoro::Task<QString> { co_return QString(); };
        const QByteArray body = audioBytes(9000, 'v');
        q.server.route("GET", QStringLiteral("/rest/stream"), FakeReply::ok(body, "audio/mpeg"));
        int told = 0;
        // The events are counted from here on, and `told` goes up for every one of them, whichever
        // song it was for.
        Subscription listening = appEventBus().on<SongListChangedEvent>(q.manager.get(), [&](const SongListChangedEvent&) { ++told; });
        QList<SongRow> songs;
        for (int i = 1; i <= 12; ++i)
            songs << q.storeSong(QString::number(i), QStringLiteral("Song %1").arg(i));
        runTask(q.manager->queueSongDownloads(songs, AudioQuality::origin));
        QVERIFY(waitUntil([&] { return q.rows() == 0 && q.idle() && q.manager->lyricsWaiting() == 0; }, 20000));
        // A second event that came late would still be counted in this time, so the 1 stands for
        // all 12 songs.
        processEvents(100);
        QCOMPARE(told, 1);
        // the next batch is told again
        runTask(q.manager->queueSongDownloads({q.storeSong(QStringLiteral("13"), QStringLiteral("Late"))}, AudioQuality::origin));
        QVERIFY(waitUntil([&] { return q.rows() == 0 && q.idle(); }, 20000));
        QVERIFY(waitUntil([&] { return told == 2; }));
    }

    // A disk that is full says so: the task fails with the system's words, and leaves no file.
    void aFullDiskSaysSo()
    {
        Queue q;
        q.server.route("GET", QStringLiteral("/rest/stream"), FakeReply::ok(audioBytes(300000, 'w'), "audio/mpeg"));
        const SongRow a = q.storeSong(QStringLiteral("1"), QStringLiteral("Full"));
        QDir().mkpath(q.folder);
        // the partial file's place: a device whose every write finds no space
        const QString partial = partialDownloadPath(QDir(q.folder).filePath(QStringLiteral("Artist - Full.mp3")));
        // The manager opens the partial name for writing and follows the link to /dev/full, where
        // Linux answers each write with "no space left". No real disk has to be filled.
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), partial));
        runTask(q.manager->queueSongDownloads({a}, AudioQuality::origin));
        // The clock is not moved in this test, so the failure has to be final at once: a retry
        // would wait for its pause and the queue would not become idle.
        QVERIFY(waitUntil([&] { return q.failureOf(a.rowKey).failed() && q.idle(); }, 20000));
        const DownloadFailure failure = q.failureOf(a.rowKey);
        QCOMPARE(failure.kind, DownloadFailureKind::storage);
        // Only the end of the detail is compared, because what stands before the colon is not the
        // point here; the system's own words have to be kept.
        QVERIFY2(failure.detail.endsWith(QStringLiteral(": No space left on device")), qPrintable(failure.detail));
        QCOMPARE(filesIn(q.folder), QStringList{});
    }

    // A body sent as fast as the loopback carries it goes to the file as it comes: the
    // download adds little to the process's memory, far below the song's size. (The program's
    // own peak with such a download, without this build's checks, is bench_downloads' figure.)
    void aFastBodyGoesStraightToTheFile()
    {
        // 1 << 30 is 1,073,741,824 bytes, or 1 GiB. The cast makes the arithmetic 64 bits wide.
        constexpr qint64 kSize = qint64(1) << 30;
        Queue q(MusicServerType::jellyfin);
        FastBodyServer fast("/rest/stream", kSize);
        q.streamFrom(fast.baseUrl());
        SongRow a = q.storeSong(QStringLiteral("1"), QStringLiteral("Large"));
        a.size = kSize;
        runTask(saveSongs({a}));
        // The peak only ever rises, so it is reset first; otherwise an earlier test's larger use
        // could hide what this download adds.
        QVERIFY(resetPeakResident());
        const qint64 before = peakResidentBytes();
        runTask(q.manager->queueSongDownloads({a}, AudioQuality::origin));
        QVERIFY(waitUntil([&] { return q.rows() == 0 && q.idle(); }, 240000));
        const qint64 peak = peakResidentBytes();
        const QString path = q.cachedPathOf(a);
        QCOMPARE(QFileInfo(path).size(), kSize);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Comparing the first 1 MiB and the total size is enough here, and reading the whole file
        // back would need the memory this test says is not used.
        QCOMPARE(file.read(1 << 20), FastBodyServer::pattern(1 << 20));
        file.close();
        // The file is removed before the last check, because a failing check returns at once and
        // would leave 1 GiB behind.
        QFile::remove(path);
        // The limit is 100 << 20, or 104,857,600 bytes, about a tenth of the body. Holding the
        // song in memory would exceed it many times over. The test of `before` catches a reading
        // that failed.
        QVERIFY2(before > 0 && peak - before < qint64(100) << 20,
                 qPrintable(QStringLiteral("%1 MB before, peak %2 MB").arg(before >> 20).arg(peak >> 20)));
    }

    void aRedirectIsFollowed_data()
    {
        QTest::addColumn<bool>("otherServer");
        QTest::newRow("on the same server") << false;
        QTest::newRow("to another server, without the credentials") << true;
    }
    // A redirect leads to the file; the server's credentials stay with the server.
    void aRedirectIsFollowed()
    {
        QFETCH(bool, otherServer);
        Queue q(MusicServerType::jellyfin);
        FakeHttpServer other;
        const QByteArray body = audioBytes(60000, 'x');
        // The reference lets both cases share the code below: the file is served either by the
        // other server or by the one that sends the redirect.
        FakeHttpServer& target = otherServer ? other : q.server;
        target.route("GET", QStringLiteral("/files/one.mp3"), FakeReply::ok(body, "audio/mpeg"));
        q.server.route("GET", QStringLiteral("/rest/stream"), FakeReply::redirect(target.baseUrl() + QStringLiteral("/files/one.mp3")));
        const SongRow a = q.storeSong(QStringLiteral("1"), QStringLiteral("Moved"));
        runTask(q.manager->queueSongDownloads({a}, AudioQuality::origin));
        QVERIFY(waitUntil([&] { return q.rows() == 0 && q.idle(); }, 20000));
        QCOMPARE(fileBytes(q.cachedPathOf(a)), body);
        const QByteArray credentials = q.server.requests(QStringLiteral("/rest/stream")).first().header("Authorization");
        // The first request must have carried credentials. Without this check, two empty headers
        // would count as equal on the same server.
        QVERIFY(!credentials.isEmpty());
        // On the same server the header is sent again after the redirect; on another server it
        // must be missing, which reads as an empty array.
        QCOMPARE(target.requests(QStringLiteral("/files/one.mp3")).first().header("Authorization"),
                 otherServer ? QByteArray() : credentials);
    }

    void aCertificateNoAuthorityVouchesFor_data()
    {
        QTest::addColumn<bool>("pinned");
        QTest::newRow("pinned by the user for the address") << true;
        QTest::newRow("not pinned") << false;
    }
    // A server with its own certificate is downloaded from once the user pinned that exact
    // certificate for its address, and never otherwise.
    void aCertificateNoAuthorityVouchesFor()
    {
        QFETCH(bool, pinned);
        Queue q;
        // Without retries the refused connection fails the task at once, and the clock does not
        // have to move.
        q.manager->environment().retryDelaysMs = {};
        const std::unique_ptr<FakeHttpServer> secure = FakeHttpServer::https();
        const QByteArray body = audioBytes(50000, 'y');
        secure->route("GET", QStringLiteral("/rest/stream"), FakeReply::ok(body, "audio/mpeg"));
        q.streamFrom(secure->baseUrl() + u'/');
        // The pins are shared by the whole process, so a pin from an earlier case has to go before
        // this one starts.
        certificateTrust().clear();
        // A pin joins the server's id, the address and the hash of the certificate, so trust in
        // one certificate does not extend to another address.
        if (pinned)
            certificateTrust().addPin(QStringLiteral("S1"), {certificateOrigin(secure->url()),
                                                             certificateSha256(FakeHttpServer::testCertificate())});
        const SongRow a = q.storeSong(QStringLiteral("1"), QStringLiteral("Own"));
        runTask(q.manager->queueSongDownloads({a}, AudioQuality::origin));
        // The wait ends with either outcome, finished or failed, so a wrong result shows in the
        // checks below and not as a timeout.
        QVERIFY(waitUntil([&] { return q.idle() && (q.rows() == 0 || q.failureOf(a.rowKey).failed()); }, 20000));
        // Cleared before the checks, because a failing check leaves the function at once and would
        // carry the pin into the next test.
        certificateTrust().clear();
        if (pinned) {
            QCOMPARE(fileBytes(q.cachedPathOf(a)), body);
        } else {
            QCOMPARE(q.failureOf(a.rowKey).kind, DownloadFailureKind::connection);
            // The connection is refused during the TLS handshake, before a request is sent, so the
            // server has seen no credentials either.
            QCOMPARE(secure->requestCount(), 0);
            QCOMPARE(filesIn(q.folder), QStringList{});
        }
    }
};

// These tests need an event loop but no window system, so the main function made here uses a
// QCoreApplication.
QTEST_GUILESS_MAIN(TestDownloadManager)
#include "tst_download_manager.moc"
