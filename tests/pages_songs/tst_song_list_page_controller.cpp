// The decisions of the song-list page: its title, the play bar's label and count, the
// play-mode switch, locate, the in-list search and what a row tap does.
#include "support/fake_song_pages.h"

#include "base/app_events.h"
#include "pages/lists/list_action_environment.h"
#include "pages/songs/song_list_page_controller.h"
#include "support/current_subsonic_fake.h"
#include "support/database_fixture.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <QCoro/QCoroSignal>
#include <QSignalSpy>
#include <QTest>

using namespace velorin;
using namespace velorin::test;

// QTest::addColumn and QFETCH carry these enums as meta types. The macro has to stand outside any
// namespace, hence the full names.
Q_DECLARE_METATYPE(velorin::PlayMode)
Q_DECLARE_METATYPE(velorin::MusicServerType)

namespace {

// Stands in for the settings, player and server around a controller. The environment's functions
// point back into this object, so it must stay where it is and outlive the controller; the tests
// declare it first for that reason.
struct Fixture {
    PlayModeSettings modes;
    int saves = 0;
    std::optional<ListServer> server = ListServer{MusicServerType::navidrome, false};
    QString queueId;
    QString currentKey;
    // The start row of each play request, in order; an empty optional is a request without a start
    // row.
    QList<std::optional<int>> played;
    FakeSongPages pages{30};
    SortTypeSettings sorts;
    int sortSaves = 0;
    // The album of an album list and what the server answers to a rating.
    std::optional<AlbumRow> album;
    bool serverTakesRating = true;
    QList<int> sentRatings;
    HeldAnswer* ratingGate = nullptr;   // holds the server's answer while set

    // The functions read the fields when they are called, so a test can change the queue, the
    // server or the current song after the controller has been built.
    SongListPageEnvironment env()
    {
        SongListPageEnvironment e;
        // Handed out by reference: a mode the controller writes lands in the fixture, where the
        // test reads it and a second controller finds it.
        e.playModes = [this]() -> PlayModeSettings& { return modes; };
        e.savePlayModes = [this] { ++saves; };
        e.server = [this] { return server; };
        e.queueId = [this] { return queueId; };
        e.currentSongKey = [this] { return currentKey; };
        e.play = [this](SongListController&, std::optional<int> row) { played << row; };
        e.fetcher = pages.fetcher();
        // The first page is asked for without a pause, though still asynchronously, so tests wait
        // for the row count before they act.
        e.firstLoadDelayMs = 0;
        e.sortTypes = [this]() -> SortTypeSettings& { return sorts; };
        e.saveSortTypes = [this] { ++sortSaves; };
        // A fixed year keeps the decade picker's options the same whenever the test runs: 2025
        // puts 2020 first, and 1990 is then at index 3.
        e.currentYear = [] { return 2025; };
        e.albumDetail = [this](QString, bool) -> QCoro::Task<std::optional<AlbumRow>> { co_return album; };
        // After the wait the coroutine still reaches the fixture through this lambda's capture, so
        // the environment holding the lambda must live until the answer is released.
        e.rateAlbum = [this](QString, int rating) -> QCoro::Task<bool> {
            // Noted before the wait, so a rating whose answer is still held already counts as
            // sent.
            sentRatings << rating;
            if (ratingGate)
                co_await qCoro(ratingGate, &HeldAnswer::released);
            // A refused rating leaves the album untouched, so albumDetail goes on answering with
            // the old stars.
            if (serverTakesRating && album)
                album->rating = rating;
            co_return serverTakesRating;
        };
        return e;
    }
};

// The default id makes an album page the list "album=7", which is what tests put in queueId to say
// that this list is playing. The list of all songs is given an empty id and goes by "all_music".
PageInfo page(const QString& kind, const QString& id = QStringLiteral("7"))
{
    PageInfo info;
    info.type = kind;
    info.id = id;
    info.pageTitle = QStringLiteral("Blue Train");
    return info;
}

} // namespace

class TestSongListPageController : public QObject {
    Q_OBJECT

private slots:
    // The switch happens at an offset of 152, that value included; 151.9 still shows the general
    // title. Folders have another general title but the same rule.
    void titleSwitchesOnceTheHeaderHasScrolledAway_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qreal>("offset");
        QTest::addColumn<QString>("title");
        QTest::newRow("album, at the top") << "album" << qreal(0) << "Playlist";
        QTest::newRow("album, just short") << "album" << qreal(151.9) << "Playlist";
        QTest::newRow("album, at 152") << "album" << qreal(152) << "Blue Train";
        QTest::newRow("folder, at the top") << "folder" << qreal(10) << "Folders";
        QTest::newRow("folder, scrolled") << "folder" << qreal(400) << "Blue Train";
    }
    void titleSwitchesOnceTheHeaderHasScrolledAway()
    {
        QFETCH(QString, kind);
        QFETCH(qreal, offset);
        QFETCH(QString, title);
        Fixture f;
        SongListPageController page_(page(kind), f.env());
        QSignalSpy changed(&page_, &SongListPageController::headerScrolledAwayChanged);
        page_.setScrollOffset(offset);
        // The same offset is set twice on purpose: the signal reports a crossing, not each scroll
        // step, so at 152 it is counted once and below that not at all.
        page_.setScrollOffset(offset);
        QCOMPARE(page_.title(), title);
        QCOMPARE(changed.size(), offset >= 152 ? 1 : 0);
    }

    void playLabelAndSwitchFollowTheStoredMode_data()
    {
        QTest::addColumn<PlayMode>("stored");
        QTest::addColumn<QString>("label");
        QTest::addColumn<PlayMode>("afterSwitch");
        QTest::newRow("shuffle") << PlayMode::shuffle << "Shuffle Play" << PlayMode::all;
        QTest::newRow("all") << PlayMode::all << "Play All" << PlayMode::shuffle;
        // Repeating one song has no label of its own, and the switch does not return to it: from
        // either all or one it leads to shuffle, and from shuffle to all.
        QTest::newRow("one") << PlayMode::one << "Play All" << PlayMode::shuffle;
    }
    void playLabelAndSwitchFollowTheStoredMode()
    {
        QFETCH(PlayMode, stored);
        QFETCH(QString, label);
        QFETCH(PlayMode, afterSwitch);
        Fixture f;
        // Has to be stored before the controller is built, because its play mode is compared right
        // after construction, with no event in between.
        f.modes.albumSong = stored;
        SongListPageController album(page("album"), f.env());
        QCOMPARE(album.playLabel(), label);
        QCOMPARE(album.controller()->playMode, stored);
        LogCapture log;
        album.togglePlayMode();
        QVERIFY(log.contains(QStringLiteral("播放模式切换至：PlayMode.") + enumName(afterSwitch)));
        QCOMPARE(f.modes.albumSong, afterSwitch);
        QCOMPARE(f.saves, 1);
        QCOMPARE(album.controller()->playMode, afterSwitch);
        // playlists share the albums' mode
        SongListPageController playlist(page("song_list"), f.env());
        // A new controller on the same fixture: it can know the switched mode only from the shared
        // settings, not from the album page's controller.
        QCOMPARE(playlist.controller()->playMode, afterSwitch);
    }

    void genreListOnlyLogsTheSwitch()
    {
        Fixture f;
        SongListPageController genre(page("genre"), f.env());
        LogCapture log;
        genre.togglePlayMode();
        // The log names the mode a switch from all would lead to, while the checks below show that
        // the list stays on all and that nothing is saved.
        QVERIFY(log.contains(QStringLiteral("播放模式切换至：PlayMode.shuffle")));
        QCOMPARE(f.saves, 0);
        QCOMPARE(genre.controller()->playMode, PlayMode::all);
        QVERIFY(!genre.shuffle());
    }

    void playAllUsesTheStoredModeAndNoStartRow()
    {
        Fixture f;
        SongListPageController all(page("all_music", {}), f.env());
        QTRY_COMPARE(all.source()->count(), 30);
        // Changed after the controller was built, so playAll has to read the stored mode again at
        // the press instead of relying on the one it started with.
        f.modes.allSong = PlayMode::shuffle;
        all.playAll();
        QCOMPARE(all.controller()->playMode, PlayMode::shuffle);
        all.tapRow(4);
        // The empty start row comes from playAll and the 4 from the tap; both go through the same
        // play function.
        QCOMPARE(f.played, (QList<std::optional<int>>{std::nullopt, 4}));
        // in select mode a tap selects
        all.controller()->toggleSelectMode(nullptr);
        all.tapRow(5);
        QCOMPARE(all.controller()->selectedIndices(), QList<int>{5});
        // Still the two requests from before: the tap on row 5 went to the selection and did not
        // reach the player.
        QCOMPARE(f.played.size(), 2);
        all.controller()->toggleSelectMode(nullptr);
    }

    void countTextCountsSongsOfFolders()
    {
        Fixture f;
        f.pages.songCount = 10;
        f.pages.folderCount = 3;
        SongListPageController folder(page("folder"), f.env());
        // Folders take rows too: 10 songs and 3 folders make 13 rows. A folder page gives the 10
        // songs as its total, while the album page below gives the 13 rows.
        QTRY_COMPARE(folder.source()->count(), 13);
        QCOMPARE(folder.countText(), QStringLiteral(" (Total 10)"));
        SongListPageController album(page("album"), f.env());
        QTRY_COMPARE(album.source()->count(), 13);
        QCOMPARE(album.countText(), QStringLiteral(" (Total 13)"));
    }

    void typingReloadsOnceAfterTheLastKey()
    {
        Fixture f;
        SongListPageController all(page("all_music", {}), f.env());
        QTRY_COMPARE(all.source()->count(), 30);
        // Drops the request of the first load, so that the counts below are about typing alone.
        f.pages.requests.clear();
        all.setSearchText(QStringLiteral("a"));
        QTest::qWait(200);
        all.setSearchText(QStringLiteral("ab"));
        // Now 450 ms have passed since the first key and 250 since the second. The pause is
        // counted from the last key, so nothing may have been asked yet.
        QTest::qWait(250);
        QVERIFY(f.pages.requests.isEmpty());   // 250 ms after the last key
        QTRY_COMPARE(f.pages.requests.size(), 1);
        QCOMPARE(f.pages.requests[0].keyword, QStringLiteral("ab"));
        QCOMPARE(f.pages.requests[0].page, 1);
        // Long enough for a late request left over from the first key to show up, which would make
        // the count 2.
        QTest::qWait(600);
        QCOMPARE(f.pages.requests.size(), 1);
    }

    void locateFindsTheCurrentOrFirstUnplayedSong()
    {
        Fixture f;
        SongListPageController all(page("all_music", {}), f.env());
        QTRY_COMPARE(all.source()->count(), 30);
        LogCapture log;
        // another list plays: the first song never played, or the last row
        f.queueId = QStringLiteral("album=3");
        // The rows as first delivered count as never played, so the search stops at the first one.
        QCOMPARE(all.locate(), 0);
        QVERIFY(log.contains(QStringLiteral("不同列表，定位到未播放歌曲")));
        f.pages.answerFor = [&](const SongPageRequest& r) {
            auto p = f.pages.slice(r);
            // Row 20 becomes the one unplayed song and all others get a count of 3. std::get
            // throws for a folder row, so this works on a page of songs alone.
            for (int i = 0; i < p->result.items.size(); ++i)
                std::get<SongRow>(p->result.items[i]).playCount = i == 20 ? 0 : 3;
            return p;
        };
        all.source()->reloadFirstPage();
        // The reload is asynchronous and locate looks at the rows now in the list; asked too early
        // it could still find row 0.
        QTRY_VERIFY(!all.source()->loadingFirstPage());
        QCOMPARE(all.locate(), 20);
        // this list plays: its current song
        f.queueId = QStringLiteral("all_music");
        f.currentKey = FakeSongPages::song(17).rowKey;
        QCOMPARE(all.locate(), 17);
        QVERIFY(log.contains(QStringLiteral("相同列表，定位到当前歌曲")));
        f.currentKey = QStringLiteral("gone");
        // When this list plays but its song is not among the rows, the answer is the last of the
        // 30 rows, not the unplayed row 20 that another list's queue would lead to.
        QCOMPARE(all.locate(), 29);
    }

    void locateIsAbsentOnAudioStationUnlessThisListPlays()
    {
        // No rows are awaited here, because the answer depends on the server kind and on whether
        // queueId names this list. It is asked for at each call, so changing queueId is enough.
        Fixture f;
        f.server = ListServer{MusicServerType::audioStation, false};
        SongListPageController album(page("album"), f.env());
        f.queueId = QStringLiteral("album=8");
        QVERIFY(!album.canLocateList());
        f.queueId = QStringLiteral("album=7");
        QVERIFY(album.canLocateList());
    }

    // Every menu item and picker option sets its filter, keeps the keyword and loads page 1 again.
    void filterChoicesReloadTheFirstPage_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("option");   // -1: the menu item itself
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("Starred") << int(FilterMenuAction::favorite) << -1 << int(FilterType::favorite) << QVariant(true);
        QTest::newRow("Multiple Versions") << int(FilterMenuAction::multipleVersions) << -1
                                           << int(FilterType::multipleVersions) << QVariant(true);
        // The rating options run downwards from 5 stars, so index i stands for 5 - i: index 0 is 5
        // stars and index 5 is 0, the unrated songs.
        QTest::newRow("5 Stars") << int(FilterMenuAction::ratingPicker) << 0 << int(FilterType::stars) << QVariant(5);
        QTest::newRow("Unrated") << int(FilterMenuAction::ratingPicker) << 5 << int(FilterType::stars) << QVariant(0);
        // The decades run backwards from the fixture's year 2025: 2020, 2010, 2000, 1990.
        QTest::newRow("1990 Decade") << int(FilterMenuAction::decadePicker) << 3 << int(FilterType::decade)
                                     << QVariant::fromValue(DecadeRange::of(1990));
        QTest::newRow("FLAC") << int(FilterMenuAction::fileTypePicker) << 2 << int(FilterType::fileType)
                              << QVariant(QStringLiteral("FLAC"));
    }
    void filterChoicesReloadTheFirstPage()
    {
        QFETCH(int, action);
        QFETCH(int, option);
        QFETCH(int, type);
        QFETCH(QVariant, value);
        Fixture f;
        SongListPageController all(page("all_music", {}), f.env());
        QTRY_COMPARE(all.source()->count(), 30);
        all.setSearchText(QStringLiteral("ab"));
        // The first load and the delayed search make two requests. The search has to be out before
        // the list is cleared, or it would be counted as the filter's own reload.
        QTRY_COMPARE(f.pages.requests.size(), 2);
        f.pages.requests.clear();
        QSignalSpy changed(&all, &SongListPageController::filterChanged);
        if (option < 0)
            all.chooseFilterMenu(action);
        else
            all.choosePickerOption(action, option);
        QTRY_COMPARE(f.pages.requests.size(), 1);
        const SongPageRequest request = f.pages.requests[0];
        QCOMPARE(request.page, 1);
        QCOMPARE(request.keyword, QStringLiteral("ab"));
        QVERIFY(request.filter);
        QCOMPARE(int(request.filter->type), type);
        // Decades are compared by their first year; the other filter values are compared as they
        // are.
        if (value.canConvert<DecadeRange>() && request.filter->value.canConvert<DecadeRange>())
            QCOMPARE(request.filter->value.value<DecadeRange>().firstYear, value.value<DecadeRange>().firstYear);
        else
            QCOMPARE(request.filter->value, value);
        QVERIFY(all.filterActive());
        QCOMPARE(changed.size(), 1);

        // the active choice is ticked, and clearing drops it
        if (option >= 0) {
            // The picker is asked for again after the choice, as the tick is part of the options
            // it returns. The loop also checks that no other option carries one.
            const QVariantList options = all.filterPicker(action).value("options").toList();
            for (int i = 0; i < options.size(); ++i)
                QCOMPARE(options[i].toMap().value("mark").toString(), i == option ? QStringLiteral("check") : QString());
        }
        all.chooseFilterMenu(int(FilterMenuAction::clear));
        QTRY_COMPARE(f.pages.requests.size(), 2);
        // The second request since the list was emptied is the one from clearing, and it must
        // carry no filter at all.
        QVERIFY(!f.pages.requests[1].filter);
        QVERIFY(!all.filterActive());
    }

    void filterMenuFollowsTheActiveFilterAndServer()
    {
        Fixture f;
        SongListPageController all(page("all_music", {}), f.env());
        // Builds the menu anew at each call, so the same helper shows it before and after a choice
        // or a change of server.
        auto labels = [&] {
            QStringList out;
            for (const QVariant& item : all.filterMenu())
                out << item.toMap().value("label").toString() + (item.toMap().value("enabled").toBool() ? "" : " (off)");
            return out;
        };
        QTRY_COMPARE(all.source()->count(), 30);
        QCOMPARE(labels(), (QStringList{"Starred", "Multiple Versions", "Filter by Rating", "Filter by Decade",
                                        "Filter by File Type", "Clear Filter (off)"}));
        all.chooseFilterMenu(int(FilterMenuAction::favorite));
        // The filter in force cannot be chosen again, and clearing becomes possible once there is
        // something to clear.
        QCOMPARE(labels(), (QStringList{"Starred (off)", "Multiple Versions", "Filter by Rating", "Filter by Decade",
                                        "Filter by File Type", "Clear Filter"}));
        // The server is swapped under a living controller: the menu has to follow the present
        // server, not the one it was built with.
        f.server = ListServer{MusicServerType::jellyfin, false};
        QVERIFY(!labels().contains("Filter by Rating"));
        QCOMPARE(all.filterPicker(int(FilterMenuAction::decadePicker)).value("options").toList().first().toMap()
                     .value("label").toString(), QStringLiteral("2020 Decade"));
    }

    void sortChoiceIsStoredForTheKindAndReloads_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("reloads");
        QTest::addColumn<int>("saves");
        QTest::newRow("another order") << "all_music" << "Sort by Song Name" << true << 1;
        QTest::newRow("the order in force") << "all_music" << "Sort by Add Time Descending" << false << 0;
        // This kind has no stored order to update, so the choice reloads the list but saves
        // nothing. Choosing the order already in force does neither.
        QTest::newRow("a kind without an order") << "artist_song" << "Sort by Song Name" << true << 0;
    }
    void sortChoiceIsStoredForTheKindAndReloads()
    {
        QFETCH(QString, kind);
        QFETCH(QString, label);
        QFETCH(bool, reloads);
        QFETCH(int, saves);
        Fixture f;
        f.sorts.allSongSortType = SortType::addTimeDesc;
        SongListPageController list(page(kind), f.env());
        QTRY_COMPARE(list.source()->count(), 30);
        f.pages.requests.clear();
        const QVariantList options = list.sortPicker().value("options").toList();
        // The option is looked up by its label, so the test does not depend on the picker's order;
        // -1 stays when the label is missing and fails the check below.
        int index = -1;
        for (int i = 0; i < options.size(); ++i)
            if (options[i].toMap().value("label").toString() == label)
                index = i;
        QVERIFY(index >= 0);
        list.chooseSort(index);
        // A plain wait, since the absence of a request cannot be waited for. Without a first-load
        // pause it is also enough for the reload to be asked for.
        QTest::qWait(50);
        QCOMPARE(f.pages.requests.size(), reloads ? 1 : 0);
        QCOMPARE(f.sortSaves, saves);
        if (saves)
            QCOMPARE(f.sorts.allSongSortType, SortType::nameAsc);
    }

    // Subsonic sends whole stars on a 5 scale, Plex half stars doubled; a refused rating puts the
    // shown stars back.
    void albumRatingSendsTheServersScale_data()
    {
        QTest::addColumn<MusicServerType>("kind");
        QTest::addColumn<double>("chosen");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("sent");
        QTest::addColumn<double>("shown");
        QTest::newRow("subsonic") << MusicServerType::subsonic << 4.0 << true << 4 << 4.0;
        // 3.5 stars are sent as 7, and the shown value is halved again to 3.5.
        QTest::newRow("plex, a half star") << MusicServerType::plex << 3.5 << true << 7 << 3.5;
        // 5 is sent and refused, so the display returns to the 2 stars the album had.
        QTest::newRow("refused") << MusicServerType::navidrome << 5.0 << false << 5 << 2.0;
    }
    void albumRatingSendsTheServersScale()
    {
        QFETCH(MusicServerType, kind);
        QFETCH(double, chosen);
        QFETCH(bool, accepted);
        QFETCH(int, sent);
        QFETCH(double, shown);
        Fixture f;
        f.server = ListServer{kind, false};
        f.serverTakesRating = accepted;
        AlbumRow album;
        album.id = QStringLiteral("7");
        // The row holds the rating on the server's own scale: 4 on Plex and 2 elsewhere both mean
        // two stars to begin with.
        album.rating = kind == MusicServerType::plex ? 4 : 2;
        f.album = album;
        SongListPageController list(page("album"), f.env());
        // The stars appear once the album's details have arrived; a rating needs that album, so
        // the test waits for them.
        QTRY_VERIFY(list.showRating());
        QCOMPARE(list.halfStars(), kind == MusicServerType::plex);
        list.rateAlbum(chosen);
        QTRY_VERIFY(!list.busy());
        QCOMPARE(f.sentRatings, QList<int>{sent});
        QCOMPARE(list.ratingStars(), shown);
    }

    void albumRatingIgnoresInputWhileOneRuns()
    {
        Fixture f;
        HeldAnswer gate;
        // From here the fake server keeps its answer back until released is emitted, which keeps
        // the first rating running for as long as the test needs.
        f.ratingGate = &gate;
        AlbumRow album;
        album.id = QStringLiteral("7");
        f.album = album;
        SongListPageController list(page("album"), f.env());
        QTRY_VERIFY(list.showRating());
        list.rateAlbum(3);
        QVERIFY(list.busy());
        QCOMPARE(list.ratingStars(), 3.0);   // shown at once
        // Comes while the first rating is unanswered and is dropped, not queued: after the release
        // the server has still seen 3 alone.
        list.rateAlbum(1);
        emit gate.released();
        QTRY_VERIFY(!list.busy());
        QCOMPARE(f.sentRatings, QList<int>{3});
        QCOMPARE(list.ratingStars(), 3.0);
    }

    void ratingStarsOnlyOnServersThatRateAlbums_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<MusicServerType>("server");
        QTest::addColumn<bool>("shown");
        QTest::newRow("album on navidrome") << "album" << MusicServerType::navidrome << true;
        QTest::newRow("album on jellyfin") << "album" << MusicServerType::jellyfin << false;
        QTest::newRow("album on audio station") << "album" << MusicServerType::audioStation << false;
        QTest::newRow("playlist on subsonic") << "song_list" << MusicServerType::subsonic << false;
    }
    void ratingStarsOnlyOnServersThatRateAlbums()
    {
        QFETCH(QString, kind);
        QFETCH(MusicServerType, server);
        QFETCH(bool, shown);
        Fixture f;
        f.server = ListServer{server, false};
        // The album's details are there in all rows, so hidden stars are due to the list kind or
        // the server and not to a missing album.
        f.album = AlbumRow{};
        SongListPageController list(page(kind), f.env());
        QTRY_COMPARE(list.source()->count(), 30);
        QCOMPARE(list.showRating(), shown);
    }

    // A playlist deleted from its page is gone from its server: a change of the lists elsewhere
    // (a song unstarred) reloads another list but no longer makes this one ask for itself.
    void aDeletedPlaylistsPageAsksForItNoMore()
    {
        DatabaseFixture database;
        CurrentSubsonicFake server;
        server.fake.answer(QStringLiteral("deletePlaylist"), QByteArray());
        ListActionEnvironment& actions = listActionEnvironment();
        // The environment is shared by the process, and the functions set below refer to locals of
        // this test. The guard puts the old ones back even when a check fails and returns early;
        // declared before the controllers, it runs after they are gone.
        const ListActionEnvironment before = actions;
        const auto restore = qScopeGuard([&] { actions = before; });
        int left = 0;
        actions.server = [&] { return server.current.client(); };
        actions.networkUsable = [] { return true; };
        actions.confirm = [](QString) -> QCoro::Task<bool> { co_return true; };
        actions.reloadPlaylists = []() -> QCoro::Task<> { co_return; };
        actions.leavePage = [&] { ++left; };
        // Two fixtures, so that the requests of the deleted list and of the other list are counted
        // apart.
        Fixture f;
        Fixture other;
        SongListPageController playlist(page("song_list", QStringLiteral("p1")), f.env());
        SongListPageController favourites(page("starred_music", {}), other.env());
        QTRY_COMPARE(playlist.source()->count(), 30);
        QTRY_COMPARE(favourites.source()->count(), 30);

        runTask(playlist.deletePlaylistRun());
        QCOMPARE(left, 1);
        QCOMPARE(server.asked(QStringLiteral("deletePlaylist")), 1);
        // Taken after the deletion has finished, so that requests made up to that point do not
        // count against the page.
        const qsizetype asked = f.pages.requests.size();
        const qsizetype otherAsked = other.pages.requests.size();
        appEventBus().fire(SongListChangedEvent{});
        // The other list's reload proves that the event was delivered. The further 100 ms give the
        // deleted list time to ask, so that an unchanged count means something.
        QTRY_VERIFY(other.pages.requests.size() > otherAsked);
        processEvents(100);
        QCOMPARE(f.pages.requests.size(), asked);
        QVERIFY2(server.fake.problems().isEmpty(), qPrintable(server.fake.problems().join(u'\n')));
    }

    void currentRowFollowsTheQueueOfThisList()
    {
        Fixture f;
        SongListPageController album(page("album"), f.env());
        QTRY_COMPARE(album.source()->count(), 30);
        SongListSource& rows = *album.source();
        f.queueId = QStringLiteral("album=7");
        f.currentKey = FakeSongPages::song(2).rowKey;
        // The fixture's fields send no signal, so the controller has to be told to compare the
        // queue and the song key again.
        album.refreshCurrentSong();
        rows.setPlaying(true);
        QVERIFY(rows.data(rows.index(2), SongListSource::IsCurrentRole).toBool());
        QVERIFY(rows.data(rows.index(2), SongListSource::IsPlayingRole).toBool());
        QVERIFY(!rows.data(rows.index(3), SongListSource::IsCurrentRole).toBool());
        f.queueId = QStringLiteral("album=8");
        album.refreshCurrentSong();
        // The song key is still that of row 2, but the queue now belongs to another album: the
        // same song playing from elsewhere does not mark a row here.
        QVERIFY(!rows.data(rows.index(2), SongListSource::IsCurrentRole).toBool());
    }
};

QTEST_MAIN(TestSongListPageController)
#include "tst_song_list_page_controller.moc"
