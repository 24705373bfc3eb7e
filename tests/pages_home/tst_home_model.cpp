/*
 * Drives a HomeModel through fake data operations, a hand-set clock and a private event bus, and
 * checks which loads it starts, where the answers land and how its loading counter moves. Each
 * test builds its own Home, whose fakes write down a request before they wait at the gate, so
 * requests can be counted while answers are held back. Rows carry the name of the sort that was
 * asked for, so the ids in a list tell which request filled it. Loads outlive the task that starts
 * them, so tests wait for the counter to reach 0 before they read the lists.
 */
#include "pages/home/home_model.h"

#include "base/app_events.h"
#include "model/background_task_event.h"
#include "server/config/server_config.h"
#include "server/config/server_credentials.h"
#include "settings/global_settings.h"
#include "support/answer_gate.h"
#include "support/run_task.h"
#include "support/stub_music_service.h"

#include <QtTest>

#include <stdexcept>

using namespace velorin;
using namespace velorin::test;

namespace {

// One recorded request. Daily requests leave sorts empty and set seed; album and song requests do
// the reverse.
struct Call {
    QString what;  // "albums", "songs", "daily"
    QList<SortType> sorts;
    // For a daily request this holds the count asked for, as that operation has no page size of
    // its own.
    int pageSize = 0;
    QString seed;
};

AlbumRow album(const QString& id)
{
    Album a;
    a.id = id;
    return AlbumRow(a);
}

// The defaults make a song that counts as played. Passing a play count of 0, with or without a
// time, makes the rows that the song sections are expected to leave out.
SongRow song(const QString& id, qint64 playCount = 1, std::optional<QDateTime> lastPlayTime = QDateTime(QDate(2026, 3, 1), QTime(9, 0)))
{
    Song s;
    s.id = id;
    s.playCount = playCount;
    s.lastPlayTime = lastPlayTime;
    return SongRow(s);
}

std::shared_ptr<ServerCredentials> annCredentials()
{
    auto credentials = std::make_shared<ServerCredentials>();
    credentials->username = QStringLiteral("ann");
    return credentials;
}

// A home model over fake data operations that answer with rows named after their sort.
struct Home {
    // Must stay declared before server, which is constructed from it in the constructor body, and
    // so also outlives it.
    std::shared_ptr<ServerConfig> serverConfig = ServerConfig::create(
        MusicServerType::subsonic, {HostInfo{QStringLiteral("http://127.0.0.1:9/"), true}}, {annCredentials()});
    std::shared_ptr<MusicService> server;
    bool hasServer = true;
    // Read after the gate, not when the request is made, so a change while answers are held also
    // decides how those pending loads end.
    bool failing = false;
    AnswerGate gate;
    QList<Call> calls;
    ManualClock clock{QDateTime(QDate(2026, 3, 9), QTime(10, 0))};
    EventBus bus;
    // Declared last so that it is destroyed first: its sources point at the clock and the bus and
    // their lambdas capture this Home. For the same reason a Home must stay where it was built.
    std::unique_ptr<HomeModel> model;

    Home()
    {
        server = std::make_shared<StubMusicService>(MusicServerType::subsonic, *serverConfig, nullptr);
        HomeModel::Sources sources;
        // Asked anew on each call, so flipping hasServer changes what the model sees without
        // rebuilding it.
        sources.currentServer = [this] { return hasServer ? server : nullptr; };
        // The options are taken by value because the coroutine reads them again after the wait,
        // when the caller's argument may be gone.
        sources.albums = [this](std::shared_ptr<MusicService>, AlbumsOptions options) -> QCoro::Task<PagedResult<AlbumRow>> {
            // Recorded before the wait, so a held request already counts. Tests rely on this when
            // they compare calls with the gate closed.
            calls << Call{QStringLiteral("albums"), options.sortTypes, options.pageSize, {}};
            co_await waitForGate();
            const QString name = enumName(options.sortTypes.value(0));
            co_return pageOf<AlbumRow>({album(name)}, 1, 1, options.pageSize);
        };
        sources.songs = [this](std::shared_ptr<MusicService>, int pageSize, SongsOptions options) -> QCoro::Task<PagedResult<SongRow>> {
            calls << Call{QStringLiteral("songs"), *options.sortTypes, pageSize, {}};
            co_await waitForGate();
            // The played song, then one never played and one whose load failed (its time, no play).
            co_return pageOf<SongRow>({song(enumName(options.sortTypes->value(0))), song(QStringLiteral("never"), 0, std::nullopt),
                                       song(QStringLiteral("failed"), 0)}, 3, 1, pageSize);
        };
        // The answered row has the seed in its id, and the seed is also kept in calls, where the
        // tests read it to see whether two loads used the same one.
        sources.recommended = [this](std::shared_ptr<MusicService>, SortType, qint64 maxSeconds, int count,
                                     QString seed) -> QCoro::Task<PagedResult<SongRow>> {
            calls << Call{QStringLiteral("daily"), {}, count, seed};
            Q_UNUSED(maxSeconds);
            co_await waitForGate();
            co_return pageOf<SongRow>({song(QStringLiteral("daily ") + seed)}, 1, 1, count);
        };
        sources.clock = &clock;
        sources.bus = &bus;
        // Made without loading; each test starts what it looks at.
        hasServer = false;
        // The model sees no server while it is being built. hasServer is set back straight
        // afterwards, so the first load a test sees is one it started itself.
        model = std::make_unique<HomeModel>(sources);
        hasServer = true;
    }

    // Shared by the three fakes. The exception is thrown after the gate and passes through the
    // awaiting fake to whoever awaits that, so a failed load looks like a slow one until its
    // answer is due.
    QCoro::Task<> waitForGate()
    {
        co_await gate.pass();
        if (failing)
            throw std::runtime_error("database gone");
    }

    // Gives one string per request in the form what:sort/size, for example
    // "albums:addTimeDesc/20". A daily request has no sort, so the part after the colon is empty:
    // "daily:/50".
    QStringList callNames() const
    {
        QStringList names;
        for (const Call& c : calls)
            names << c.what + QLatin1Char(':') + (c.sorts.isEmpty() ? QString() : enumName(c.sorts.first()))
                         + QLatin1Char('/') + QString::number(c.pageSize);
        return names;
    }
};

QStringList albumIds(const QList<AlbumRow>& rows)
{
    QStringList ids;
    for (const AlbumRow& r : rows)
        ids << r.id;
    return ids;
}

QStringList songIds(const QList<SongRow>& rows)
{
    QStringList ids;
    for (const SongRow& r : rows)
        ids << r.id;
    return ids;
}

} // namespace

// A slot ending in _data supplies the rows for the test of the same name, and the test runs once
// for each row.
class TestHomeModel : public QObject {
    Q_OBJECT

private slots:
    // The settings are one instance for the whole process. Without the reset, a suggestion mode or
    // daily seed left by one test would change what the next one loads.
    void init() { GlobalSettings::instance().reset(); }

    // What each section asks for and where its answer goes, in both suggestion modes; the
    // other mode's lists keep what they held.
    void sectionsFollowTheSuggestionMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("calls");
        // The mode changes only the third and fourth request: songs are asked for 10 at a time,
        // albums 20. The order matters, as the recorded calls are compared as a list.
        QTest::newRow("songs") << int(HomeSuggestionType::song)
                               << QStringList{"daily:/50", "albums:addTimeDesc/20", "songs:playTimeDesc/10",
                                              "songs:playCountDesc/10", "albums:random/20"};
        QTest::newRow("albums") << int(HomeSuggestionType::album)
                                << QStringList{"daily:/50", "albums:addTimeDesc/20", "albums:playTimeDesc/20",
                                               "albums:playCountDesc/20", "albums:random/20"};
    }
    void sectionsFollowTheSuggestionMode()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, calls);
        Home home;
        // A first load in the other mode fills the other mode's lists.
        const bool albums = mode == int(HomeSuggestionType::album);
        GlobalSettings::instance().personalization.homeSuggestionType = albums ? HomeSuggestionType::song : HomeSuggestionType::album;
        runTask(home.model->loadHomeSections());
        QVERIFY(waitUntil([&] { return home.model->loadingCount() == 0; }));
        // Forgets the requests of the first load, so that the comparison below sees those of the
        // mode under test alone.
        home.calls.clear();

        GlobalSettings::instance().personalization.homeSuggestionType = HomeSuggestionType(mode);
        QSignalSpy changed(home.model.get(), &HomeModel::changed);
        runTask(home.model->loadHomeSections());
        QVERIFY(waitUntil([&] { return home.model->loadingCount() == 0; }));
        QCOMPARE(home.callNames(), calls);
        // One signal for each of the five sections. The spy was made after the first load had
        // settled, so that load adds nothing.
        QCOMPARE(changed.count(), 5);
        QCOMPARE(albumIds(home.model->recentAlbums()), QStringList{"addTimeDesc"});
        QCOMPARE(albumIds(home.model->randomAlbums()), QStringList{"random"});
        // Both modes were loaded once: every list is filled.
        QCOMPARE(albumIds(home.model->mostPlayedAlbums()), QStringList{"playCountDesc"});
        QCOMPARE(albumIds(home.model->recentlyPlayedAlbums()), QStringList{"playTimeDesc"});
        // The fake answered three songs, yet one id is left: "never" and "failed" both have a play
        // count of 0. The recently played list drops "failed" too, although it has a play time.
        QCOMPARE(songIds(home.model->oftenPlayedSongs()), QStringList{"playCountDesc"});
        QCOMPARE(songIds(home.model->recentlyPlayedSongs()), QStringList{"playTimeDesc"});
        QCOMPARE(home.model->dailySongs().size(), 1);
    }

    void loadsCountAndDoNotOverlap()
    {
        Home home;
        home.gate.holding = true;
        QSignalSpy counted(home.model.get(), &HomeModel::loadingCountChanged);
        runTask(home.model->loadHomeSections());
        QCOMPARE(home.model->loadingCount(), 5);
        // Refused because the first five loads are still held, so the number of calls stays at 5.
        runTask(home.model->loadHomeSections());
        QCOMPARE(home.calls.size(), 5);

        // The daily reload of its event runs beside them.
        home.bus.fire(SuggestionsRefreshedEvent{});
        home.bus.drain();
        QCOMPARE(home.model->loadingCount(), 6);
        QCOMPARE(home.calls.last().what, QStringLiteral("daily"));

        home.gate.open();
        QVERIFY(waitUntil([&] { return home.model->loadingCount() == 0; }));
        // Six loads, five sections and the daily reload, each signal once going up and once coming
        // down: 6 + 6 = 12.
        QCOMPARE(counted.count(), 12);
        runTask(home.model->loadHomeSections());
        // 5 from the first load, 1 from the event and 5 from this one; the refused load added
        // none.
        QCOMPARE(home.calls.size(), 11);
    }

    // Loads still out when the model is cleared (the server was removed): their answers are
    // dropped and the counter stays at 0; the same after a switch to another server.
    void lateAnswersAreDropped_data()
    {
        QTest::addColumn<bool>("serverSwitch");
        QTest::newRow("cleared") << false;
        QTest::newRow("another server became current") << true;
    }
    void lateAnswersAreDropped()
    {
        QFETCH(bool, serverSwitch);
        Home home;
        home.gate.holding = true;
        runTask(home.model->loadHomeSections());
        QCOMPARE(home.model->loadingCount(), 5);
        if (serverSwitch) {
            // The fake goes on returning the same server object, so the event alone tells the
            // model of a switch. Five old and five new requests are now out, but the counter
            // stands for the new ones only.
            home.bus.fire(ServerChangedEvent{true});
            home.bus.drain();
            QCOMPARE(home.model->loadingCount(), 5);  // the new server's loads
            QCOMPARE(home.calls.size(), 10);
        } else {
            home.model->clear();
            QCOMPARE(home.model->loadingCount(), 0);
        }
        // Made after the clear or the switch, so the counter changes those caused are not included
        // in the counts below.
        QSignalSpy counted(home.model.get(), &HomeModel::loadingCountChanged);
        home.gate.open();
        QVERIFY(waitUntil([&] { return home.model->loadingCount() == 0; }));
        // In the cleared case the counter is 0 already and the wait above ends at once. This gives
        // the late answers time to arrive and do harm, if they were going to.
        processEvents(50);
        QCOMPARE(home.model->loadingCount(), 0);
        if (serverSwitch) {
            // five answers of the new server counted down; the old five changed nothing
            QCOMPARE(counted.count(), 5);
            QCOMPARE(albumIds(home.model->recentAlbums()), QStringList{"addTimeDesc"});
        } else {
            QCOMPARE(counted.count(), 0);
            QVERIFY(home.model->recentAlbums().isEmpty());
            QVERIFY(home.model->randomAlbums().isEmpty());
            QVERIFY(home.model->dailySongs().isEmpty());
            QVERIFY(home.model->recentlyPlayedSongs().isEmpty());
            // and the next load is not refused as "still running"
            runTask(home.model->loadHomeSections());
            QVERIFY(waitUntil([&] { return home.model->loadingCount() == 0; }));
            QCOMPARE(albumIds(home.model->recentAlbums()), QStringList{"addTimeDesc"});
        }
    }

    // All five loads throw. The counter has to return to 0 regardless, or the second load would be
    // refused as an overlap and the list would stay empty.
    void failedLoadsComeBackDown()
    {
        Home home;
        home.failing = true;
        runTask(home.model->loadHomeSections());
        QVERIFY(waitUntil([&] { return home.model->loadingCount() == 0; }));
        QVERIFY(home.model->recentAlbums().isEmpty());
        home.failing = false;
        runTask(home.model->loadHomeSections());
        QVERIFY(waitUntil([&] { return home.model->loadingCount() == 0; }));
        QCOMPARE(albumIds(home.model->recentAlbums()), QStringList{"addTimeDesc"});
    }

    // Both ways of starting a load are tried, and neither may raise the counter or reach a fake.
    void withoutServerNothingLoads()
    {
        Home home;
        home.hasServer = false;
        runTask(home.model->loadHomeSections());
        runTask(home.model->loadDailyRecommendations());
        QCOMPARE(home.model->loadingCount(), 0);
        QVERIFY(home.calls.isEmpty());
    }

    void finishedDataLoadReloadsSections_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("calls");
        // Only this pairing of type and state reloads, with one request for each of the five
        // sections. The other two rows each change one half of it.
        QTest::newRow("data load finished") << int(BackgroundTaskType::loadingData) << false << 5;
        QTest::newRow("data load started") << int(BackgroundTaskType::loadingData) << true << 0;
        QTest::newRow("other task finished") << int(BackgroundTaskType::loadingSong) << false << 0;
    }
    void finishedDataLoadReloadsSections()
    {
        QFETCH(int, type);
        QFETCH(bool, running);
        QFETCH(int, calls);
        Home home;
        BackgroundTaskEvent event;
        event.type = BackgroundTaskType(type);
        event.running = running;
        home.bus.fire(event);
        home.bus.drain();
        QVERIFY(waitUntil([&] { return home.model->loadingCount() == 0; }));
        QCOMPARE(home.calls.size(), calls);
    }

    // The seed is of its day: kept within the day, renewed on a new day or when forced.
    void dailySeed_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("renewed");
        QTest::newRow("none yet") << QString() << false << true;
        QTest::newRow("today's") << QStringLiteral("2026-03-09 abcdefghi") << false << false;
        QTest::newRow("yesterday's") << QStringLiteral("2026-03-08 abcdefghi") << false << true;
        // The date part stays the same when a seed is forced on its own day, so only the nine
        // characters after it can show the renewal.
        QTest::newRow("today's, forced") << QStringLiteral("2026-03-09 abcdefghi") << true << true;
    }
    void dailySeed()
    {
        QFETCH(QString, stored);
        QFETCH(bool, force);
        QFETCH(bool, renewed);
        Home home;
        GlobalSettings::instance().dataFetch.suggestionListId = stored;
        home.model->renewDailyRecommendSeed(force);
        const QString seed = GlobalSettings::instance().dataFetch.suggestionListId;
        QCOMPARE(seed != stored, renewed);
        // Checked for kept seeds as well as new ones; the stored sample has nine letters after the
        // date so that it fits too.
        QVERIFY2(QRegularExpression(QStringLiteral("^2026-03-09 [A-Za-z0-9]{9}$")).match(seed).hasMatch(), qPrintable(seed));
    }

    void dailyListUsesTheDaysSeed()
    {
        Home home;
        runTask(home.model->loadDailyRecommendations());
        runTask(home.model->loadDailyRecommendations());
        QCOMPARE(home.calls.size(), 2);
        // The settings start empty, so the first load draws the seed and the second finds one of
        // the same day and keeps it.
        QCOMPARE(home.calls[0].seed, home.calls[1].seed);
        QCOMPARE(home.model->dailyDate(), QStringLiteral("2026-03-09"));
        const PageInfo info = home.model->dailyRecommendedPageInfo();
        QCOMPARE(info.type, QStringLiteral("suggest"));
        QCOMPARE(info.pageSubTitle, QStringLiteral("2026-03-09"));
        QCOMPARE(info.id, home.calls[0].seed);

        // the first load after midnight draws a new set
        home.clock.set(QDateTime(QDate(2026, 3, 10), QTime(0, 1)));
        runTask(home.model->loadDailyRecommendations());
        QVERIFY(home.calls[2].seed.startsWith(QStringLiteral("2026-03-10 ")));
        QCOMPARE(home.model->dailyDate(), QStringLiteral("2026-03-10"));
    }

    // Refresh while loads run: a new seed, but no second set of loads.
    void refreshRenewsTheSeedAndStartsNoOverlap()
    {
        Home home;
        home.gate.holding = true;
        runTask(home.model->loadHomeSections());
        // Already filled here, as the daily request among the held loads needed a seed.
        const QString before = GlobalSettings::instance().dataFetch.suggestionListId;
        runTask(home.model->refreshHome());
        QVERIFY(GlobalSettings::instance().dataFetch.suggestionListId != before);
        QCOMPARE(home.calls.size(), 5);
        home.gate.open();
        QVERIFY(waitUntil([&] { return home.model->loadingCount() == 0; }));
        runTask(home.model->refreshHome());
        QCOMPARE(home.calls.size(), 10);
        // Index 5 is the first request of the second set, and the daily one comes first in a set.
        // It must carry the seed that this refresh has just stored.
        QCOMPARE(home.calls[5].seed, GlobalSettings::instance().dataFetch.suggestionListId);
    }
};

// The model needs an event loop but no window, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestHomeModel)
#include "tst_home_model.moc"
