// Sign-in, a full synchronisation and playback through the caching proxy, against the fake
// DSM: the whole road of an Audio Station server, with the real clients, database and libmpv.
#include "real_client_fixture.h"

#include "cache/audio_cache.h"
#include "cache/caching_proxy_control.h"
#include "database/song_store.h"
#include "fakes/audio_station/fake_dsm.h"
#include "model/app_localizations.h"
#include "player/mpv/libmpv.h"
#include "player/mpv/local_player.h"
#include "player/playback_settings.h"
#include "player/queue_control.h"
#include "player/to_queue_item.h"
#include "server/audio_station/register_audio_station_service.h"
#include "server/music_service_manager.h"
#include "server/signin/sign_in.h"
#include "server/sync/library_sync.h"
#include "settings/global_settings.h"
#include "support/run_task.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include <clocale>

using namespace velorin;
using namespace velorin::test;

namespace {

// Fixed settings for the player: full volume, default replay gain and no stop after the song, so
// playback can run through to the completion event the test waits for.
struct Settings : PlaybackSettings {
    double volume() const override { return 1.0; }
    ReplayGainChoice replayGain() const override { return {}; }
    bool stopWhenSongFinished() const override { return false; }
};

// Holds the queue by value and hands out a pointer into it, so it must outlive the player that
// reads it. An empty queue is reported as null, and skipToNext answers false because nothing
// follows the one song.
class OneSongQueue : public QueueControl {
public:
    PlayQueue q;
    const PlayQueue* queue() const override { return q.items.isEmpty() ? nullptr : &q; }
    QCoro::Task<bool> skipToNext() override { co_return false; }
};

// Has sox synthesise 1.5 seconds of a 440 Hz sine, mono at 8000 Hz, into `path`, whose extension
// picks the format, and returns the file's bytes. Each failure gives an empty array, so the caller
// has to check for that.
QByteArray tone(const QString& path)
{
    QProcess sox;
    sox.start(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("8000"), QStringLiteral("-c"),
                                      QStringLiteral("1"), path, QStringLiteral("synth"), QStringLiteral("1.5"),
                                      QStringLiteral("sine"), QStringLiteral("440")});
    // waitForFinished is also false when sox could not be started or ran past 20 seconds; the exit
    // code is read only after a finished run.
    if (!sox.waitForFinished(20000) || sox.exitCode() != 0)
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestAudioStationEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // libmpv refuses to create a player unless LC_NUMERIC is "C". The Qt application object
        // takes the locale from the environment, so it is set back here, after that object exists
        // and before libmpv is loaded.
        std::setlocale(LC_NUMERIC, "C");
        QString error;
        QVERIFY2(loadLibmpv(&error), qPrintable(error));
        setAppLocale(QLocale(QStringLiteral("en")));
    }

    void signInSyncAndPlay()
    {
        FirstStartFixture fixture;
        registerAudioStationService();
        FakeDsm dsm;
        dsm.deviceName = QStringLiteral("pc");
        // The space and the ampersand make sign-in depend on correct escaping: sent raw in a query
        // or form, the ampersand would end the parameter after "pa ss".
        dsm.password = QStringLiteral("pa ss&word");
        // The arguments return as the row counts checked after the sync: 1300 songs, 40 albums, 12
        // artists, and 3 playlists of 4 entries each.
        dsm.generateLibrary(1300, 40, 12, 3, 4);
        QTemporaryDir dir;
        dsm.audio = tone(dir.filePath(QStringLiteral("tone.mp3")));
        QVERIFY(!dsm.audio.isEmpty());

        SignInModel model;
        model.serverType = MusicServerType::audioStation;
        SignInArgs args;
        args.addressOrId = dsm.baseUrl();
        args.username = QStringLiteral("ann");
        args.password = dsm.password;
        runTask(signIn(model, args), 20000);
        QCOMPARE(model.loginState(), LoginState::success);
        // Sign-in must also make the new server the current one, because syncLibrary below is not
        // told which server to copy.
        QCOMPARE(fixture.config->currentServerId, std::optional<QString>(model.server->id()));

        runTask(syncLibrary(librarySyncService()), 120000);
        QCOMPARE(fixture.count("song"), 1300);
        QCOMPARE(fixture.count("album"), 40);
        QCOMPARE(fixture.count("artist"), 12);
        QCOMPARE(fixture.count("song_list"), 3);
        // Every entry of each playlist, in order, though Audio Station pages them.
        QCOMPARE(fixture.count("song_list_relation"), 3 * 4);
        // Positions count from zero, so playlists of 4 entries run from 0 to 3. Together with the
        // 12 rows above, this catches an index that runs on from one playlist to the next.
        QCOMPARE(fixture.rows("SELECT count(DISTINCT song_list_id) AS lists, min(list_index) AS first, "
                              "max(list_index) AS last FROM song_list_relation")
                     .first(),
                 (SqlRow{{"lists", qlonglong(3)}, {"first", qlonglong(0)}, {"last", qlonglong(3)}}));
        // Songs and albums meet through the name digests.
        QCOMPARE(fixture.rows("SELECT count(*) AS n FROM song WHERE album_id NOT IN (SELECT item_id FROM album)")
                     .first()
                     .value("n")
                     .toLongLong(),
                 0);
        QVERIFY2(dsm.problems().isEmpty(), qPrintable(dsm.problems().join('\n')));

        // Playback of a stored song, streamed through the proxy into the audio cache.
        GlobalSettings::instance().transform.saveWhenStreaming = true;
        QDir().mkpath(audioCacheFolder());
        // The server's id finds the row, but songById takes the local `_id`, so the key is looked
        // up first.
        const SqlRows stored = fixture.rows("SELECT _id FROM song WHERE item_id = 'music_7'");
        QCOMPARE(stored.size(), 1);
        const auto row = runTask(songById(stored.first().value("_id").toString()));
        QVERIFY(row);
        OneSongQueue queue;
        queue.q = PlayQueue({toQueueItem(*row)}, 0, QStringLiteral("e2e"), PlayMode::all, {});
        Settings settings;
        CachingProxyControl proxy;
        runTask(proxy.restart());
        QVERIFY(proxy.isRunning());
        LocalPlayer::Options options;
        // mpv's null output needs no sound device yet still keeps playback time, so the tone takes
        // about its real length to finish.
        options.engine.extra = {{"ao", "null"}};
        // Declared after the queue, settings and proxy it is given, so it is destroyed before
        // them.
        LocalPlayer player(queue, settings, proxy, options);
        bool completed = false;
        qint64 durationMs = 0;
        // Connected before play() so that no early duration or completion event is missed.
        QObject::connect(&player, &PlayerBackend::playerEvent, &player, [&](const PlayerEvent& event) {
            if (event.type == PlayerEventType::trackCompleted && event.trackCompleted.value_or(false))
                completed = true;
            if (event.type == PlayerEventType::duration && event.duration)
                durationMs = event.duration->count();
        });
        runTask(player.play(), 10000);
        QVERIFY2(waitUntil([&] { return completed; }, 20000), "the song did not play to its end");
        // A range rather than exactly 1500 ms, since MP3 encoding pads the tone to whole frames.
        QVERIFY2(durationMs > 1000 && durationMs < 2000, qPrintable(QString::number(durationMs)));

        // The stream reached the DSM with the live session, and its body is in the cache.
        bool streamed = false;
        // There may be more than one stream request; each must carry the current session and the
        // right song, and at least one must exist.
        for (const RecordedRequest& request : dsm.http().requests())
            if (request.path.startsWith("/webapi/AudioStation/stream.cgi")) {
                streamed = true;
                QCOMPARE(request.query("_sid"), dsm.currentSid());
                QCOMPARE(request.query("id"), QStringLiteral("music_7"));
            }
        QVERIFY(streamed);
        const QString cached = QDir(audioCacheFolder()).filePath(row->rowKey + QStringLiteral(".mp3"));
        // The cache file may be completed a little after playback ends, so its size is polled
        // until it equals the served audio. Only then must the ".caching" file beside it be gone.
        QVERIFY2(waitUntil([&] { return QFileInfo(cached).size() == dsm.audio.size(); }, 10000), qPrintable(cached));
        QVERIFY(!QFileInfo::exists(cached + QStringLiteral(".caching")));
        QVERIFY2(dsm.problems().isEmpty(), qPrintable(dsm.problems().join('\n')));
        runTask(player.stop());
    }
};

QTEST_GUILESS_MAIN(TestAudioStationEndToEnd)
#include "tst_audio_station_end_to_end.moc"
