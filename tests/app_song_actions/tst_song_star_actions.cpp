/*
 * Checks starring and rating songs from end to end: what the server is asked, what the song table
 * holds afterwards, which toasts appear and which events the pages get. StarService stands in for
 * the server and can refuse or throw for chosen songs, while Observed records toasts and events
 * from the moment it is constructed, so it has to exist before the action runs. Toasts, the event
 * bus and the player are shared by the whole process, which is why cleanup() drains and hides what
 * a test leaves behind. The last test covers how failures of a server action are worded.
 */
#include "app/song_actions/run_server_action.h"
#include "app/song_actions/song_star_actions.h"
#include "base/app_events.h"
#include "base/event_bus.h"
#include "base/network_state.h"
#include "components/toast/toast_center.h"
#include "database/song_store.h"
#include "player/queue/library_item_changed_event.h"
#include "server/errors/ms_error_info.h"
#include "server/http/http_error.h"
#include "server/music_service_manager.h"
#include "model/app_localizations.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"
#include "support/current_server_fixture.h"
#include "support/database_fixture.h"
#include "support/run_task.h"
#include "support/queue_songs.h"
#include "support/stub_music_service.h"

#include <QTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// Answers star and unstar as told and notes every call.
class StarService : public StubMusicService {
public:
    using StubMusicService::StubMusicService;
    QStringList calls;
    QSet<QString> refused;
    QSet<QString> throwing;
    // When set, setRating() awaits it after noting the call and before answering true; when empty
    // it is skipped.
    std::function<QCoro::Task<>(RatingTarget)> rate;

    // Common path of star() and unstar(). It must run to its end without suspending: both
    // parameters are references to values that live only as long as the calling function, so a
    // co_await put before their last use would leave them dangling.
    QCoro::Task<bool> answer(const QString& verb, const StarTarget& target)
    {
        const QString id = target.starredSongId.value_or(QString());
        calls << verb + u':' + id;
        // The call is already noted here, so a test sees the attempt even when it throws. This is
        // the failing connection, as opposed to the server answering false.
        if (throwing.contains(id))
            throw HttpError(HttpErrorKind::connectionError, QStringLiteral("Connection refused"), HttpRequestOptions{});
        co_return !refused.contains(id);
    }
    QCoro::Task<bool> star(StarTarget target) override { return answer(QStringLiteral("star"), target); }
    QCoro::Task<bool> unstar(StarTarget target) override { return answer(QStringLiteral("unstar"), target); }
    QCoro::Task<bool> setRating(int rating, RatingTarget target) override
    {
        calls << QStringLiteral("rate:%1:%2").arg(target.songId.value_or(QString())).arg(rating);
        if (rate)
            co_await rate(target);
        co_return true;
    }
    // Answers for whatever id it is given, with a rating of 4 that does not depend on what
    // setRating() received.
    QCoro::Task<std::optional<Song>> getSong(QString id) override
    {
        Song song = fixtureSong(id, QStringLiteral("subsonic"), QStringLiteral("S1"));
        song.rating = 4;
        co_return song;
    }
};

// What the user saw and what the pages were told, in order.
struct Observed {
    QStringList loading;
    QStringList plainToasts;
    QStringList errorToasts;
    int songListEvents = 0;
    QList<QList<SongRow>> changedLists;
    QList<SongRow> changedSongs;
    // Receiver of the toast connections. It is declared after the lists, so it is destroyed before
    // them and the lambdas are disconnected while the lists they write to still exist.
    QObject context;
    Subscription a, b;
    QMetaObject::Connection c, d;

    Observed()
    {
        ToastCenter& center = ToastCenter::instance();
        // Signals that repeat the last message are dropped, so the list holds each step of the
        // progress once, such as "0/2" then "1/2", however often the signal fires.
        c = QObject::connect(&center, &ToastCenter::loadingChanged, &context, [this, &center] {
            if (center.loadingShown() && (loading.isEmpty() || loading.last() != center.loadingMessage()))
                loading << center.loadingMessage();
        });
        // The signal also fires when the toast goes away, so only a toast that is showing is
        // noted.
        d = QObject::connect(&center, &ToastCenter::plainToastChanged, &context, [this, &center] {
            if (center.plainToastShown())
                plainToasts << center.plainToastMessage();
        });
        a = appEventBus().on<SongListChangedEvent>(&context, [this](const SongListChangedEvent&) { ++songListEvents; });
        b = appEventBus().on<LibraryItemChangedEvent>(&context, [this](const LibraryItemChangedEvent& e) {
            if (e.songs)
                changedLists << *e.songs;
            if (e.song)
                changedSongs << *e.song;
        });
    }
    // Call it after the action and before reading the counts, so that events still waiting on the
    // bus are included.
    void settle() { appEventBus().drain(); }
};

} // namespace

class TestSongStarActions : public QObject {
    Q_OBJECT

    std::unique_ptr<DatabaseFixture> fixture;
    std::unique_ptr<CurrentServerFixture> server;

    StarService& client() { return static_cast<StarService&>(*server->client()); }

    // Gives an invalid value when the song has no row. isNull() is true for that as well as for a
    // null column, so the checks for "not starred" rely on init() having saved the song.
    QVariant starredOf(const QString& itemId)
    {
        const auto rows = runTask(fixture->db->rawQuery(
            QStringLiteral("SELECT starred FROM song WHERE server_id = 'S1' AND item_id = ?"), {itemId}));
        return rows.isEmpty() ? QVariant() : rows.first().value(QStringLiteral("starred"));
    }

private slots:
    void init()
    {
        setAppLocale(QLocale(QLocale::English));
        fixture = std::make_unique<DatabaseFixture>();
        QList<SongRow> rows;
        // Three songs, so that a test can act on some and check that another was left alone.
        for (const char* id : {"a", "b", "c"})
            rows << SongRow::fromServer(fixtureSong(QString::fromLatin1(id)));
        runTask(saveSongs(rows));
        server = std::make_unique<CurrentServerFixture>([](ServerConfig& config, HttpClient* http) {
            return std::make_shared<StarService>(MusicServerType::subsonic, config, http);
        });
        QVERIFY(server->client());
    }

    void cleanup()
    {
        // Events are drained while the server and the database still exist, so none is left to
        // reach a handler in the next test.
        appEventBus().drain();
        ToastCenter::instance().hideLoading();
        server.reset();
        fixture.reset();
    }

    void starringTwoSongsShowsProgressAndAnnouncesThem()
    {
        Observed seen;
        QVERIFY(runTask(setSongsStarred(true, {"a", "b"})));
        seen.settle();
        QCOMPARE(client().calls, (QStringList{"star:a", "star:b"}));
        // The progress counts the songs already finished when each call begins: 0 of 2 before "a",
        // 1 of 2 before "b". There is no "2/2", because the loading toast is hidden at the end.
        QCOMPARE(seen.loading, (QStringList{"0/2", "1/2"}));
        QVERIFY(!ToastCenter::instance().loadingShown());
        QVERIFY(!starredOf("a").toString().isEmpty());
        QVERIFY(!starredOf("b").toString().isEmpty());
        QVERIFY(starredOf("c").isNull());
        // One event for the whole batch, not one per song; the single changed list carries both
        // rows.
        QCOMPARE(seen.songListEvents, 1);
        QCOMPARE(seen.changedLists.size(), 1);
        QCOMPARE(seen.changedLists.first().size(), 2);
        QVERIFY(seen.plainToasts.isEmpty());

        // clearing writes null; one song shows no progress
        Observed again;
        QVERIFY(runTask(setSongsStarred(false, {"a"})));
        again.settle();
        QVERIFY(starredOf("a").isNull());
        QVERIFY(again.loading.isEmpty());
    }

    void offlineRefusesWithoutAskingTheServer()
    {
        Observed seen;
        NetworkState::instance().setOfflineMode(true);
        // The last argument asks for quiet, yet the offline toast still appears: being quiet
        // silences the outcome of the request, not the refusal to make it.
        QVERIFY(!runTask(setSongsStarred(true, {"a", "b"}, false)));
        seen.settle();
        QCOMPARE(seen.plainToasts, QStringList{"Currently in offline mode, operation not allowed"});
        QVERIFY(client().calls.isEmpty());
        QVERIFY(starredOf("a").isNull());
        // Rating is refused offline too: it gives back no song and leaves the server unasked.
        QVERIFY(!runTask(rateSongOnServer("a", 3)));
        QVERIFY(client().calls.isEmpty());
    }

    void aRefusalKeepsWhatTheServerTook_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::addColumn<bool>("notify");
        QTest::newRow("refused") << false << true;
        QTest::newRow("call fails") << true << true;
        QTest::newRow("refused, quiet") << false << false;
    }

    // The failing song "b" sits in the middle on purpose: "a" shows what happens to a song already
    // taken, "c" to one whose turn never comes.
    void aRefusalKeepsWhatTheServerTook()
    {
        QFETCH(bool, throws);
        QFETCH(bool, notify);
        (throws ? client().throwing : client().refused).insert("b");
        Observed seen;
        QVERIFY(!runTask(setSongsStarred(true, {"a", "b", "c"}, notify)));
        seen.settle();
        // There is no "star:c": the first failure ends the run, whether the server refused or the
        // call threw.
        QCOMPARE(client().calls, (QStringList{"star:a", "star:b"}));
        QVERIFY(!ToastCenter::instance().loadingShown());
        // the song the server took is mirrored and announced; the refused one and the one never asked are not
        QVERIFY(!starredOf("a").toString().isEmpty());
        QVERIFY(starredOf("b").isNull());
        QVERIFY(starredOf("c").isNull());
        // Without notify there is neither a toast nor a list event, although the star of "a" has
        // been written to the database, as checked above.
        if (!notify) {
            QVERIFY(seen.plainToasts.isEmpty());
            QCOMPARE(seen.songListEvents, 0);
            return;
        }
        QCOMPARE(seen.changedLists.size(), 1);
        QCOMPARE(seen.changedLists.first().size(), 1);
        QCOMPARE(seen.changedLists.first().first().id, QStringLiteral("a"));
        QCOMPARE(seen.plainToasts, QStringList{"Operation failed"});
    }

    // With no songs to star the action counts as failed, not as trivially done: it returns false,
    // shows the failure toast and announces nothing.
    void anEmptyListFails()
    {
        Observed seen;
        QVERIFY(!runTask(setSongsStarred(true, {})));
        seen.settle();
        QCOMPARE(seen.plainToasts, QStringList{"Operation failed"});
        QCOMPARE(seen.songListEvents, 0);
    }

    void ratingAsksTheServerThenAnnouncesTheSong()
    {
        Observed seen;
        const std::optional<SongRow> song = runTask(rateSongOnServer("a", 4));
        seen.settle();
        QVERIFY(song);
        QCOMPARE(client().calls, QStringList{"rate:a:4"});
        // A rating is announced through the event's single song, whereas starring fills its list
        // of songs.
        QCOMPARE(seen.changedSongs.size(), 1);
        QCOMPARE(seen.changedSongs.first().id, QStringLiteral("a"));
    }

    void theStarOfThePlayingSongReachesThePlayer()
    {
        // Kept static because the controller is installed into the process-wide PlayerService and
        // must outlive this test function; it is installed once and then reused.
        static PlayQueueController* controller = nullptr;
        if (!controller) {
            PlayQueueController::Hooks hooks;
            // With no active player the queue can be set and announced without playing any sound.
            hooks.activePlayer = [] { return nullptr; };
            hooks.trimSongCache = []() -> QCoro::Task<> { co_return; };
            controller = &installPlayQueueController(PlayerService::instance(), std::move(hooks));
        }
        QList<SongRow> rows;
        for (const char* id : {"a", "b"})
            rows << runTask(songByServerItemId(QStringLiteral("S1"), QString::fromLatin1(id))).value();
        // Starts at index 1 of "a", "b", so "b" is the playing song.
        runTask(controller->playPlayQueue(pageQueue(itemsOf(rows), 1)));
        QTRY_COMPARE(controller->currentItem().value_or(QueueItem{}).itemId, QStringLiteral("b"));
        // The announcement may come after the current item has changed. The wait also guards the
        // next line, which dereferences the optional.
        QTRY_VERIFY(controller->lastAnnouncedItem().has_value());
        QVERIFY(!controller->lastAnnouncedItem()->starred);

        // another song changes nothing for the player; the playing one is announced again, starred
        QVERIFY(runTask(setSongsStarred(true, {"a"})));
        QVERIFY(!controller->lastAnnouncedItem()->starred);
        QVERIFY(runTask(setSongsStarred(true, {"a", "b"})));
        QTRY_VERIFY(controller->lastAnnouncedItem()->starred);

        // Ctrl + L flips it back and says so
        Observed seen;
        QString success;
        // The success message arrives as a new row in the notification list, not as the plain
        // toast that Observed records, so it is read from the last row as soon as it is inserted.
        const QMetaObject::Connection watch = connect(ToastCenter::instance().notifications(), &QAbstractItemModel::rowsInserted,
                                                      this, [&] {
            NotificationList* list = ToastCenter::instance().notifications();
            success = list->data(list->index(list->rowCount() - 1), NotificationList::MessageRole).toString();
        });
        runTask(toggleCurrentSongStarred());
        // The lambda writes to a local variable, while its context object is the test class, which
        // lives on. Without this the connection would outlast the variable.
        disconnect(watch);
        QCOMPARE(client().calls.last(), QStringLiteral("unstar:b"));
        QVERIFY(starredOf("b").isNull());
        QTRY_VERIFY(!controller->lastAnnouncedItem()->starred);
        QCOMPARE(success, QStringLiteral("Operation successful"));
        // The controller survives this test, so its queue is emptied before cleanup() takes the
        // database away.
        controller->clearQueue();
    }

    void serverActionFailuresAreShown_data()
    {
        QTest::addColumn<int>("kind"); // 0: not found, 1: other server error, 2: plain failure
        QTest::addColumn<QString>("message");
        QTest::newRow("not found") << 0 << "Request resource not found";
        QTest::newRow("http failure") << 1 << "HTTP 500 Internal Server Error";
        QTest::newRow("other failure") << 2 << "disk full";
    }

    void serverActionFailuresAreShown()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QString shown;
        const QMetaObject::Connection watch = connect(ToastCenter::instance().notifications(), &QAbstractItemModel::rowsInserted,
                                                      this, [&] {
            NotificationList* list = ToastCenter::instance().notifications();
            shown = list->data(list->index(list->rowCount() - 1), NotificationList::MessageRole).toString();
        });
        const bool done = runTask(runServerAction([kind]() -> QCoro::Task<> {
            // Stands for an exception that has nothing to do with HTTP: its own text is what the
            // user gets to read.
            if (kind == 2)
                throw std::runtime_error("disk full");
            // Both HTTP cases carry the same "HTTP 500" text. For kind 0 the attached notFound
            // info decides instead, so the toast reads "Request resource not found".
            HttpError error(HttpErrorKind::badResponse, QStringLiteral("HTTP 500 Internal Server Error"), HttpRequestOptions{});
            if (kind == 0)
                error.setError(QVariant::fromValue(MSErrorInfo(MSExceptionType::notFound)));
            throw error;
            // Never reached, but its presence makes the lambda a coroutine, so that the exception
            // is stored in the task and rethrown when it is awaited instead of leaving the call
            // directly.
            co_return;
        }));
        disconnect(watch);
        QVERIFY(!done);
        QCOMPARE(shown, message);
        // An action that ends without throwing counts as done.
        QVERIFY(runTask(runServerAction([]() -> QCoro::Task<> { co_return; })));
    }
};

QTEST_MAIN(TestSongStarActions)
#include "tst_song_star_actions.moc"
