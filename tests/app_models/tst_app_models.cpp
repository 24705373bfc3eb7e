/*
 * Drives the app models without a window: events are fired on a local bus or the player's signal
 * is emitted by hand, then the model's state and its number of notifications are read back. Fired
 * events are checked only after a drain, while lists that come from a coroutine loader are awaited
 * with the QTRY macros. The builders at the top fill just the fields these tests compare. Counters
 * and lists captured by a loader are declared before the model that calls it, so they outlive it.
 */
#include "app/models/app_models.h"
#include "app/models/running_background_tasks.h"
#include "player/player_service.h"
#include "player/queue/library_item_changed_event.h"
#include "server/sync/sync_events.h"

#include <QtTest>

using namespace velorin;

namespace {

// One text serves as both id and itemId, so two items differ in both or in neither.
QueueItem item(const QString& id)
{
    QueueItem value;
    value.id = id;
    value.itemId = id;
    return value;
}

// rowKey is what a change event is matched by; the title is what shows whether the row was
// replaced.
SongRow song(const QString& key, const QString& title)
{
    SongRow row;
    row.rowKey = key;
    row.title = title;
    return row;
}

// The row carries no songs, which lets an event built from it show whether songs already held
// survive.
SongListRow playlist(const QString& itemId, const QString& name)
{
    SongListRow row;
    row.itemId = itemId;
    row.name = name;
    return row;
}

BackgroundTaskEvent task(BackgroundTaskType type, bool running)
{
    BackgroundTaskEvent event;
    event.type = type;
    event.running = running;
    return event;
}

} // namespace

class TestAppModels : public QObject {
    Q_OBJECT

private slots:
    // Height 600 is large at width 1000 but not at width 600, so height alone does not decide it.
    // Both square rows expect portrait: landscape needs more width than height.
    void layoutFollowsTheWindow_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<bool>("large");
        QTest::newRow("1000x600") << 1000.0 << 600.0 << true << true;
        QTest::newRow("1000x540") << 1000.0 << 540.0 << true << false;
        QTest::newRow("500x900") << 500.0 << 900.0 << false << false;
        QTest::newRow("700x700") << 700.0 << 700.0 << false << true;
        QTest::newRow("600x600") << 600.0 << 600.0 << false << false;
    }

    void layoutFollowsTheWindow()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(bool, landscape);
        QFETCH(bool, large);
        LayoutModel model;
        QSignalSpy changed(&model, &LayoutModel::changed);
        model.update(width, height);
        QCOMPARE(model.landscape(), landscape);
        QCOMPARE(model.isLargeScreen(), large);
        // portrait and small is the starting shape, so only a different shape notifies
        QCOMPARE(changed.size(), (landscape || large) ? 1 : 0);
        // The same size again must stay silent: 1000x600 remains at one notification, 500x900 at
        // none.
        model.update(width, height);
        QCOMPARE(changed.size(), (landscape || large) ? 1 : 0);
    }

    void backgroundTasksKeepOnePerTypeNewestFirst()
    {
        EventBus bus;
        RunningBackgroundTasks tasks(bus);
        QSignalSpy changed(&tasks, &RunningBackgroundTasks::changed);
        bus.fire(task(BackgroundTaskType::connectServer, true));
        bus.fire(task(BackgroundTaskType::downloadAudio, true));
        bus.drain();
        QCOMPARE(tasks.tasks().size(), 2);
        QCOMPARE(tasks.tasks()[0].type, BackgroundTaskType::downloadAudio);
        QCOMPARE(tasks.tasks()[1].type, BackgroundTaskType::connectServer);

        // A second start of a type already listed replaces its entry, text included, instead of
        // adding another.
        BackgroundTaskEvent again = task(BackgroundTaskType::connectServer, true);
        again.text = QStringLiteral("again");
        bus.fire(again);
        bus.fire(task(BackgroundTaskType::downloadAudio, false));
        // This type was never started, so its end removes nothing. Of the two entries only
        // connectServer is left, as downloadAudio ended just before.
        bus.fire(task(BackgroundTaskType::loadingData, false));
        bus.drain();
        QCOMPARE(tasks.tasks().size(), 1);
        QCOMPARE(tasks.tasks()[0].text, QStringLiteral("again"));
        // every event notifies, also one that changes nothing
        QCOMPARE(changed.size(), 5);
    }

    void playlistsFollowSyncEvents()
    {
        EventBus bus;
        int reloads = 0;
        PlaylistsModel model(bus, [&]() -> QCoro::Task<QList<SongListRow>> {
            ++reloads;
            co_return QList<SongListRow>{playlist(QStringLiteral("1"), QStringLiteral("One")),
                                         playlist(QStringLiteral("2"), QStringLiteral("Two"))};
        });
        QSignalSpy changed(&model, &PlaylistsModel::changed);
        // The start and the end of the loading task together must cause one load, not two.
        bus.fire(task(BackgroundTaskType::loadingSongList, true));
        bus.fire(task(BackgroundTaskType::loadingSongList, false));
        bus.drain();
        QTRY_COMPARE(model.playlists().size(), 2);
        QCOMPARE(reloads, 1);

        QList<SongListRow> rows = model.playlists();
        // Gives playlist 2 a song, so that the rename below, whose row has none, can show that
        // held songs are kept.
        rows[1].songs = {song(QStringLiteral("s"), QStringLiteral("cover song"))};
        model.setPlaylists(rows);
        // Drops the notifications of the load and of setPlaylists, so the counts below start from
        // zero.
        changed.clear();

        // A known itemId updates its row in place: the name is taken from the event, the one song
        // stays.
        bus.fire(PlaylistChangedEvent{playlist(QStringLiteral("2"), QStringLiteral("Two renamed"))});
        bus.drain();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(model.playlists()[1].name, QStringLiteral("Two renamed"));
        QCOMPARE(model.playlists()[1].songs.size(), 1);

        // a new playlist shows at once: the sidebar redraws for it too
        bus.fire(PlaylistChangedEvent{playlist(QStringLiteral("3"), QStringLiteral("New"))});
        bus.drain();
        QCOMPARE(changed.size(), 2);
        QCOMPARE(model.playlists().size(), 3);
        // An unknown itemId goes to the front, before playlists 1 and 2.
        QCOMPARE(model.playlists()[0].itemId, QStringLiteral("3"));
    }

    void suggestionsReloadOnlyForAnotherSong()
    {
        EventBus bus;
        PlayerService player;
        QStringList loaded;
        SongSuggestions suggestions(player, bus, [&](QueueItem s) -> QCoro::Task<SongSuggestions::Lists> {
            // Noted as the loader starts, before its lists are handed over, so a full list of ids
            // does not yet mean the suggestions have arrived.
            loaded << s.id;
            // Song b stands in both lists, so one change event has to reach both; song a is only
            // among the similar songs.
            co_return SongSuggestions::Lists{{song(QStringLiteral("a"), QStringLiteral("A")), song(QStringLiteral("b"), QStringLiteral("B"))},
                                             {song(QStringLiteral("b"), QStringLiteral("B"))}};
        });
        // Without a song there is nothing to load.
        emit player.currentItemChanged(std::nullopt);
        QVERIFY(loaded.isEmpty());
        emit player.currentItemChanged(item(QStringLiteral("1")));
        // The same song announced again starts no second load: 1, 1, 2 loads 1 and 2.
        emit player.currentItemChanged(item(QStringLiteral("1")));
        emit player.currentItemChanged(item(QStringLiteral("2")));
        QTRY_COMPARE(loaded, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        // Waits for the last load to end; the lists are read only after that.
        QTRY_VERIFY(!suggestions.loading());
        QCOMPARE(suggestions.similarSongs().size(), 2);

        QSignalSpy changed(&suggestions, &SongSuggestions::changed);
        // Changes a row in each list and still notifies once. The next event's key is in neither
        // list, so the count stays at 1.
        bus.fire(LibraryItemChangedEvent{song(QStringLiteral("b"), QStringLiteral("B starred")), {}, {}, {}});
        bus.fire(LibraryItemChangedEvent{song(QStringLiteral("zzz"), QStringLiteral("elsewhere")), {}, {}, {}});
        bus.drain();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(suggestions.similarSongs()[1].title, QStringLiteral("B starred"));
        QCOMPARE(suggestions.artistSongs()[0].title, QStringLiteral("B starred"));
        QCOMPARE(suggestions.similarSongs()[0].title, QStringLiteral("A"));
    }

    // A song the server knows nothing like (or an offline or failed load) leaves the similar
    // songs shown; the artist's songs follow the new song. No song: both lists empty.
    void aLoadWithoutSimilarSongsKeepsThem()
    {
        EventBus bus;
        PlayerService player;
        SongSuggestions suggestions(player, bus, [&](QueueItem s) -> QCoro::Task<SongSuggestions::Lists> {
            if (s.id == QLatin1String("1"))
                co_return SongSuggestions::Lists{{song(QStringLiteral("a"), QStringLiteral("A"))}, {song(QStringLiteral("h1"), QStringLiteral("H1"))}};
            // Every song but 1 gets no similar songs, yet an artist's song of its own, which shows
            // when the second load has been taken over.
            co_return SongSuggestions::Lists{{}, {song(QStringLiteral("h2"), QStringLiteral("H2"))}};
        });
        emit player.currentItemChanged(item(QStringLiteral("1")));
        QTRY_COMPARE(suggestions.similarSongs().size(), 1);
        emit player.currentItemChanged(item(QStringLiteral("2")));
        // value(0) gives an empty row while the list is empty, where [0] would be out of range
        // during the polling.
        QTRY_COMPARE(suggestions.artistSongs().value(0).title, QStringLiteral("H2"));
        QVERIFY(!suggestions.loading());
        QCOMPARE(suggestions.similarSongs().size(), 1);
        QCOMPARE(suggestions.similarSongs()[0].title, QStringLiteral("A"));
        // Checked directly after the signal, with no waiting: the lists must be emptied at once,
        // not by a load.
        emit player.currentItemChanged(std::nullopt);
        QVERIFY(suggestions.similarSongs().isEmpty());
        QVERIFY(suggestions.artistSongs().isEmpty());
    }

    // Only an own build that is a number above 0 and below the latest is offered the update. Build
    // 0 is less than 42 and still gets none, as does text that is no number.
    void updateModelComparesBuilds_data()
    {
        QTest::addColumn<QString>("ownBuild");
        QTest::addColumn<int>("latestBuild");
        QTest::addColumn<bool>("hasNew");
        QTest::newRow("older") << QStringLiteral("41") << 42 << true;
        QTest::newRow("same") << QStringLiteral("42") << 42 << false;
        QTest::newRow("newer") << QStringLiteral("43") << 42 << false;
        QTest::newRow("build 0") << QStringLiteral("0") << 42 << false;
        QTest::newRow("not a number") << QStringLiteral("dev") << 42 << false;
    }

    void updateModelComparesBuilds()
    {
        QFETCH(QString, ownBuild);
        QFETCH(int, latestBuild);
        QFETCH(bool, hasNew);
        UpdateModel model(ownBuild);
        // Until a latest version is set nothing counts as new, not even for build 41.
        QVERIFY(!model.hasNewVersion());
        model.setLatestVersion(UpdateInfo{QStringLiteral("2.0.0"), latestBuild, {}, {}});
        QCOMPARE(model.hasNewVersion(), hasNew);
    }

    // created() only asks whether a model exists and does not make it; the accessor makes it.
    void modelsAreMadeAtTheirFirstLookUp()
    {
        EventBus bus;
        PlayerService player;
        int serverChecks = 0;
        AppModels::Sources sources;
        // The sources hold plain pointers, so player and bus are declared before the models and
        // outlive them.
        sources.player = &player;
        sources.bus = &bus;
        // Counts how often the servers are asked about, which shows when the setup model is really
        // made.
        sources.hasServers = [&] { ++serverChecks; return false; };
        AppModels models(sources);
        QVERIFY(!models.created<ServerSetupModel>());
        QCOMPARE(serverChecks, 0);
        // The first look-up makes the model, which asks for servers; the answer is false, so the
        // setup is shown.
        QVERIFY(models.serverSetup().showSetup());
        QVERIFY(models.created<ServerSetupModel>());
        // Making one model leaves the others unmade.
        QVERIFY(!models.created<PlaylistsModel>());
        // Later look-ups return the same object, so the count of server checks stays at 1.
        QCOMPARE(&models.serverSetup(), &models.serverSetup());
        QCOMPARE(serverChecks, 1);
        QVERIFY(!models.playingState().isPlaying());
    }
};

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestAppModels)
#include "tst_app_models.moc"
