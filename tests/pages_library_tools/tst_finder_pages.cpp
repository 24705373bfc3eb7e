// The duplicate detection, duplicate detail and unorganized songs pages over their real
// controllers and QML: the detail page reads a real database; the rest comes from fakes.

#include "base/app_events.h"
#include "database/local_song_store.h"
#include "database/schema.h"
#include "database/song_store.h"
#include "model/app_localizations.h"
#include "pages/library_tools/delete_command.h"
#include "pages/library_tools/duplicate_detail_controller.h"
#include "pages/library_tools/duplicate_detection_controller.h"
#include "pages/library_tools/unorganized_songs_controller.h"

#include "app/theme/app_theme.h"
#include "pages_server_setup/page_shots.h"
#include "support/database_fixture.h"
#include "support/page_under_test.h"
#include "support/qml_test_view.h"
#include "support/queue_songs.h"
#include "support/run_task.h"
#include "support/stub_music_service.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// Starts from the shared fixture row for the id and overrides the title. An empty path is not
// written, so the fixture row's own path stays; nightCopies relies on this for its copy without
// one.
SongRow song(const QString& id, const QString& title, const QString& path = {})
{
    SongRow row = songRow(id);
    row.title = title;
    if (!path.isEmpty())
        row.path = path;
    return row;
}

// The id ar1 is what the detection test later expects to find in askedArtists, so the two have to
// change together.
ArtistRow artist()
{
    ArtistRow a;
    a.itemId = QStringLiteral("ar1");
    a.name = QStringLiteral("Ann");
    return a;
}

// The detection page's sources: the artist's songs are `songs`.
struct Detection {
    // config has to stay declared before server, because members are initialised in declaration
    // order and server's initialiser dereferences it.
    std::shared_ptr<ServerConfig> config = unreachableServer(MusicServerType::subsonic);
    std::shared_ptr<MusicService> server = std::make_shared<StubMusicService>(MusicServerType::subsonic, *config, nullptr);
    QList<SongRow> songs;
    QStringList askedArtists;
    QStringList pushed;
    EventBus bus;

    // The artist's songs as whole rows, as the unorganized page reads them.
    ArtistSongsReader artistSongs()
    {
        // The closure keeps a pointer to this struct, so the Detection must outlive the controller
        // that holds the reader; the tests declare it first for that reason. The id is taken by
        // value, which puts it in the coroutine's own frame.
        return [this](std::shared_ptr<MusicService>, QString id) -> QCoro::Task<QList<SongRow>> {
            askedArtists << id;
            co_return QList<SongRow>(songs);   // a copy: co_return would move the member away
        };
    }

    // Builds a fresh environment on each call, but its callbacks all point back to this one
    // object. Changing songs after the call still changes what the controller reads, and a test
    // may replace a single callback before handing the environment on.
    DuplicateDetectionEnvironment env()
    {
        DuplicateDetectionEnvironment e;
        e.currentServer = [this] { return server; };
        e.artistSongs = [this](std::shared_ptr<MusicService>, QString id) -> QCoro::Task<QList<SongOutline>> {
            askedArtists << id;
            // This reader hands out outlines made from the same songs, while artistSongs() hands
            // out whole rows. Both record the artist id, so a test can count the reads either way.
            co_return SongOutline::of(songs);
        };
        e.push = [this](const QString& location) { pushed << location; };
        e.bus = &bus;
        return e;
    }
};

// The detail page's sources: the program's database reads, everything else recorded.
struct Detail {
    // Declared first, so the database is set up before the other members and torn down after them.
    // Controllers are declared after the Detail in each test and are gone before it closes.
    DatabaseFixture db;
    MusicServerType kind = MusicServerType::subsonic;
    QStringList copied;
    QStringList played;
    QStringList added;
    QStringList deleted;
    QStringList pushed;
    EventBus bus;

    DuplicateDetailEnvironment env()
    {
        // The program's own environment comes first and the callbacks below replace parts of it.
        // What is not replaced, the reading of songs and playlists, runs against the fixture
        // database, so rows must be stored before a load.
        DuplicateDetailEnvironment e = DuplicateDetailEnvironment::programDefaults();
        e.serverId = [] { return QStringLiteral("S1"); };
        // kind is read at each call rather than when the environment is built, so a test picks the
        // server type by setting the member.
        e.serverKind = [this] { return std::optional(kind); };
        e.copy = [this](const QString& text) { copied << text; };
        e.play = [this](QString rowKey) -> QCoro::Task<> {
            played << rowKey;
            co_return;
        };
        e.addToPlaylist = [this](QString itemId) -> QCoro::Task<> {
            added << itemId;
            co_return;
        };
        e.openDeletePanel = [this](QString rowKey) -> QCoro::Task<> {
            deleted << rowKey;
            co_return;
        };
        e.push = [this](const QString& location) { pushed << location; };
        e.bus = &bus;
        return e;
    }
};

// Three copies of "Night": c1 in two playlists, c2 at the higher bit rate, c3 without a path.
QList<SongRow> nightCopies()
{
    // The values are chosen so that each ranking reason has a clear owner: c2 wins on bit rate
    // with 999 against 320 and 128, and c1 has the release year 2001. c3 has the earliest
    // createTime yet still ranks last, which shows that createTime earns nothing.
    SongRow c1 = song("c1", "Night", "/m/a/Night.flac");
    c1.bitRate = 320;
    c1.year = 2001;
    c1.createTime = QDateTime(QDate(2024, 5, 1), QTime(8, 9, 10));
    SongRow c2 = song("c2", "Night (Live)", "/m/b/Night.flac");
    c2.bitRate = 999;
    c2.createTime = QDateTime(QDate(2024, 6, 1), QTime(8, 9, 10));
    SongRow c3 = song("c3", "night");
    c3.bitRate = 128;
    c3.createTime = QDateTime(QDate(2023, 1, 1), QTime(8, 9, 10));
    return {c1, c2, c3};
}

// Writes one relation row per playlist and waits for each insert. Playlist ids restart at pl0 on
// every call, so songs given playlists in separate calls share them: two for c1 and one for c3
// puts both in pl0. The relation's song_id holds the row key, while remove_id holds the plain id.
void putInPlaylists(const SongRow& row, int playlists)
{
    for (int i = 0; i < playlists; ++i)
        runTask(appDatabase()->execute(
            QStringLiteral("insert into song_list_relation(song_list_id, song_list_name, song_id, song_title, list_index, "
                           "remove_id) values (?, 'List', ?, ?, 0, ?)"),
            {QStringLiteral("pl%1").arg(i), row.rowKey, row.title, row.id}));
}

// A missing item gives an empty string, so the comparison in the test fails with a readable
// message instead of dereferencing null.
QString textOf(QmlTestView& view, const QString& name)
{
    QQuickItem* item = view.get(name);
    return item ? item->property("text").toString() : QString();
}

} // namespace

// Most tests here build a fake environment, hand it to a controller, load the page over that
// controller and then wait for conditions, since loads finish asynchronously. Those that need no
// page run the load directly and read the controller's views.
class TestFinderPages : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function and data row, and the pattern holds for that
    // run only. A warning whose text contains "qml", such as a binding error naming its source
    // file, then fails the test even when the asserts pass.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("qml"))); }
    // Runs after failed tests too, so a locale set by one picture row cannot leak into the next
    // test's expected texts.
    void cleanup() { setAppLocale(QLocale(QLocale::English)); }

    void detectionListsGroupsAndOpensOne()
    {
        setAppLocale(QLocale(QLocale::English));
        Detection d;
        // Six songs are called "big" and six "Big (Live)". They must end up in one group, so
        // grouping ignores case and the bracketed suffix, and the group takes its title from the
        // first song.
        for (int i = 0; i < 12; ++i)
            d.songs << song(QStringLiteral("big%1").arg(i), i % 2 ? QStringLiteral("Big (Live)") : QStringLiteral("big"));
        // The pair forms the second group, and "Unique" has no partner, so no third group may
        // appear.
        d.songs << song("s1", "Small") << song("s2", "small (Demo)") << song("u1", "Unique");
        DuplicateDetectionController controller(d.env());
        controller.setArtist(artist());
        QmlTestView view({900, 600});
        QVERIFY(loadPageOver(view, QStringLiteral("DuplicateDetectionPage"), &controller));
        // Waiting for the second group means the list is filled before the texts of both are read.
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("duplicateGroup_1"), true) != nullptr; }));
        QCOMPARE(d.askedArtists, QStringList{"ar1"});
        QCOMPARE(textOf(view, "pageTitle"), QStringLiteral("Duplicate Song Detection"));
        QCOMPARE(textOf(view, "duplicateGroupTitle_0"), QStringLiteral("big"));
        // The group holds 12 songs but the badge reads 9, so the badge stops at one digit. The
        // pair below shows its real count.
        QCOMPARE(textOf(view, "duplicateGroupBadge_0"), QStringLiteral("9"));
        QCOMPARE(textOf(view, "duplicateGroupTitle_1"), QStringLiteral("Small"));
        QCOMPARE(textOf(view, "duplicateGroupBadge_1"), QStringLiteral("2"));
        QVERIFY(!view.find(QStringLiteral("duplicateGroup_2")));
        QVERIFY(!view.find(QStringLiteral("duplicateGroupsEmpty"), true));

        // Taken before the click so that the check further down can prove the title changed to the
        // primary colour instead of having it from the start.
        const QColor before = view.get("duplicateGroupTitle_1")->property("color").value<QColor>();
        view.click(view.get("duplicateGroup_1"));
        // The ids travel in one query value, so the comma between s1 and s2 is percent-encoded as
        // %2C.
        QCOMPARE(d.pushed, QStringList{"/duplicate_detail?songIds=s1%2Cs2"});
        QVERIFY(waitUntil([&] { return view.get("duplicateGroupTitle_1")->property("color").value<QColor>() == AppTheme::instance().primary(); }));
        QVERIFY(before != AppTheme::instance().primary());

        // a deleted copy leaves its group, which stays in the list
        d.bus.fire(SongsDeletedEvent{{QStringLiteral("s2")}});
        // The group shrinks from two songs to one, although a single song would not have formed a
        // group in a fresh load.
        QVERIFY(waitUntil([&] { return textOf(view, "duplicateGroupBadge_1") == QStringLiteral("1"); }));
    }

    void withoutDuplicatesThePlaceholderShows_data()
    {
        QTest::addColumn<bool>("hasServer");
        QTest::newRow("no repeated title") << true;
        QTest::newRow("no current server") << false;
    }
    // Both rows must reach the same placeholder by different routes: with a server the songs are
    // read and no title repeats, without one the reader is not asked at all.
    void withoutDuplicatesThePlaceholderShows()
    {
        QFETCH(bool, hasServer);
        Detection d;
        d.songs << song("a", "A") << song("b", "B");
        DuplicateDetectionEnvironment env = d.env();
        if (!hasServer)
            env.currentServer = [] { return std::shared_ptr<MusicService>(); };
        DuplicateDetectionController controller(env);
        QmlTestView view({900, 600});
        QVERIFY(loadPageOver(view, QStringLiteral("DuplicateDetectionPage"), &controller));
        // Both conditions are waited for, so the checks below look at a finished load and not at a
        // list that is merely still empty.
        QVERIFY(waitUntil([&] { return !controller.loading() && controller.property("empty").toBool(); }));
        QVERIFY(view.find(QStringLiteral("duplicateGroupsEmpty"), true));
        QVERIFY(!view.find(QStringLiteral("duplicateGroups"), true));
        QCOMPARE(d.askedArtists.size(), hasServer ? 1 : 0);
    }

    // Follows one set of copies through ranking, command marking, the buttons, a reload and a
    // deletion. Entry indexes refer to the ranked order, not to the order of the ids: 0 is c2, 1
    // is c1 and 2 is c3.
    void detailRanksCopiesAndMarksTheirDifference()
    {
        setAppLocale(QLocale(QLocale::English));
        Detail f;
        const QList<SongRow> copies = nightCopies();
        storeSongs(copies);
        // Has to happen before the page loads, because the playlist count is part of the ranking:
        // c1 gets 2 + 3 = 5, which is below the 8 of c2 and above the 0 of c3.
        putInPlaylists(copies[0], 2);
        DuplicateDetailController controller(f.env());
        controller.setSongIds({"c1", "c2", "c3"});
        QmlTestView view({900, 900});
        QVERIFY(loadPageOver(view, QStringLiteral("DuplicateDetailPage"), &controller));
        QVERIFY(waitUntil([&] { return controller.entries().size() == 3; }));
        // c2: higher bitrate (8); c1: earlier release (2) and two playlists (3); c3: nothing
        QStringList order;
        for (const DuplicateEntry& e : controller.entries())
            order << e.itemId;
        QCOMPARE(order, (QStringList{"c2", "c1", "c3"}));
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("duplicateCommand_1"), true) != nullptr; }));
        QCOMPARE(textOf(view, "pageTitle"), QStringLiteral("Details"));
        const QStringList texts = WindowDriver::visibleTexts(view.get("duplicateEntry_1"));
        QVERIFY2(texts.contains("Earlier release date") && texts.contains("Added to 2 playlists"), qPrintable(texts.join('|')));
        QVERIFY(texts.contains("2024-05-01 08:09:10"));
        QVERIFY(texts.contains("Night - Album"));

        // a copy without path marks the others' commands whole
        QCOMPARE(textOf(view, "duplicateCommand_1"), QStringLiteral("rm -f -- '/m/a/Night.flac'"));
        const QVariantMap shown = controller.entryViews().at(1).toMap();
        QCOMPARE(shown.value("markStart").toInt(), 0);
        // The command is 26 characters long: 9 up to the opening quote, 15 for the path and 2
        // quotes. A mark from 0 over 26 covers all of it.
        QCOMPARE(shown.value("markLength").toInt(), int(QStringLiteral("rm -f -- '/m/a/Night.flac'").size()));
        // Entry 2 is c3, which has no path, so there is neither a command to show nor a button to
        // copy one.
        QVERIFY(!view.find(QStringLiteral("duplicateCommand_2"), true));
        QVERIFY(!view.find(QStringLiteral("duplicateCopy_2"), true));
        QVERIFY(!view.find(QStringLiteral("duplicateDelete_0"), true));   // Subsonic cannot delete

        view.click(view.get("duplicateCopy_1"));
        QCOMPARE(f.copied, QStringList{"rm -f -- '/m/a/Night.flac'"});
        QVERIFY(waitUntil([&] { return view.get("duplicateCopy_1")->property("iconColor").value<QColor>() == AppTheme::instance().primary(); }));
        view.click(view.get("duplicateInfo_0"));
        QCOMPARE(f.pushed, QStringList{"/song_info?id=c2"});
        view.click(view.get("duplicatePlay_2"));
        // Playing is handed the row key, while the info page and adding to a playlist are handed
        // the plain item id. Mixing them up would look up the wrong key.
        QVERIFY(waitUntil([&] { return f.played == QStringList{copies[2].rowKey}; }));

        // adding to a playlist reads the copies again, so a new playlist counts
        putInPlaylists(copies[2], 1);
        view.click(view.get("duplicateAdd_2"));
        QVERIFY(waitUntil([&] {
            // The size is tested first so that index 2 is not read while the list is shorter. c3
            // now has a reason but stays third, since one playlist does not lift it past c1.
            return controller.entries().size() == 3 && controller.entries()[2].itemId == "c3"
                && controller.entries()[2].reasons == QList<RateReason>{RateReason::inPlaylist};
        }));
        QCOMPARE(f.added, QStringList{"c3"});

        // c2 was the top entry, so the remaining two move up and index 2 disappears.
        f.bus.fire(SongsDeletedEvent{{QStringLiteral("c2")}});
        QVERIFY(waitUntil([&] { return controller.entries().size() == 2; }));
        QVERIFY(!view.find(QStringLiteral("duplicateEntry_2"), true));
    }

    // The two commands are equal up to "rm -f -- '/m/" and again from "/Song.flac" on. The mark
    // therefore starts at 13 with length 1 and covers just the a or the b.
    void twoFoldersDifferOnlyInTheirName()
    {
        Detail f;
        storeSongs({song("a", "Song", "/m/a/Song.flac"), song("b", "Song", "/m/b/Song.flac")});
        DuplicateDetailController controller(f.env());
        controller.setSongIds({"a", "b"});
        runTask(controller.loadDuplicateSongs());
        // The order of the two entries is not assumed; the expected letter is derived from the
        // command itself.
        for (const QVariant& v : controller.entryViews()) {
            const QVariantMap e = v.toMap();
            QCOMPARE(e.value("command").toString().mid(e.value("markStart").toInt(), e.value("markLength").toInt()),
                     e.value("command").toString().contains("/a/") ? QStringLiteral("a") : QStringLiteral("b"));
        }
    }

    // A path with a line break is shown as it is and cannot be copied as a command.
    void aPathWithALineBreakIsTextOnly()
    {
        Detail f;
        storeSongs({song("a", "Song", "/m/a\nrm -rf ~/x.flac"), song("b", "Song", "/m/b.flac")});
        DuplicateDetailController controller(f.env());
        controller.setSongIds({"a", "b"});
        runTask(controller.loadDuplicateSongs());
        // Entries are told apart by pathText, which is filled for the path with the line break and
        // empty for the ordinary one, so their order does not matter here either.
        QVariantMap broken;
        QVariantMap plain;
        for (const QVariant& v : controller.entryViews())
            (v.toMap().value("pathText").toString().isEmpty() ? plain : broken) = v.toMap();
        QVERIFY(!broken.value("copyable").toBool());
        QCOMPARE(broken.value("pathText").toString(), QStringLiteral("/m/a\nrm -rf ~/x.flac"));
        QCOMPARE(broken.value("command").toString(), QString());
        // the other copy is compared with nothing and stays plain
        QCOMPARE(plain.value("command").toString(), deleteCommandFor("/m/b.flac"));
        QCOMPARE(plain.value("markLength").toInt(), 0);
        // Copying is tried on both entries by index, past the page's button. The controller itself
        // has to ignore the one that is not copyable, which leaves a single recorded command.
        for (int i = 0; i < 2; ++i)
            controller.copyDeleteCommand(i);
        QCOMPARE(f.copied, QStringList{deleteCommandFor("/m/b.flac")});
    }

    // The expected value depends on the server type alone; the songs are the same in each row.
    void deleteIsOfferedWhereTheServerDeletes_data()
    {
        QTest::addColumn<MusicServerType>("kind");
        QTest::addColumn<bool>("offered");
        QTest::newRow("subsonic") << MusicServerType::subsonic << false;
        QTest::newRow("navidrome") << MusicServerType::navidrome << false;
        QTest::newRow("audio station") << MusicServerType::audioStation << false;
        QTest::newRow("jellyfin") << MusicServerType::jellyfin << true;
        QTest::newRow("emby") << MusicServerType::emby << true;
        QTest::newRow("plex") << MusicServerType::plex << true;
    }
    void deleteIsOfferedWhereTheServerDeletes()
    {
        QFETCH(MusicServerType, kind);
        QFETCH(bool, offered);
        Detail f;
        f.kind = kind;
        storeSongs({song("a", "Song", "/m/a.flac"), song("b", "Song", "/m/b.flac")});
        DuplicateDetailController controller(f.env());
        controller.setSongIds({"a", "b"});
        runTask(controller.loadDuplicateSongs());
        QCOMPARE(controller.canDelete(), offered);
        // Called even where deletion is not offered, to show that the controller refuses on its
        // own and does not rely on a hidden button. The load above is needed first so that index 0
        // exists.
        controller.deleteDuplicateSong(0);
        QCOMPARE(f.deleted.size(), offered ? 1 : 0);
    }

    // Nine of the ten songs share the folder Ann/Album and one lies directly in Ann. Only that one
    // is listed, and its path, time and buttons are then checked.
    void unorganizedSongsAreListedWithTheirPaths()
    {
        setAppLocale(QLocale(QLocale::English));
        Detection d;
        for (int i = 0; i < 9; ++i)
            d.songs << song(QStringLiteral("in%1").arg(i), QStringLiteral("In %1").arg(i), QStringLiteral("Ann/Album/%1.flac").arg(i));
        SongRow loose = song("loose", "Loose", "Ann/loose.flac");
        loose.createTime = QDateTime(QDate(2022, 2, 3), QTime(4, 5, 6));
        d.songs << loose;
        QStringList copied;
        QStringList played;
        QStringList pushed;
        UnorganizedSongsEnvironment env;
        env.currentServer = [&d] { return d.server; };
        // This page needs paths and times, so it takes the reader of whole rows instead of the
        // outlines that duplicate detection uses.
        env.artistSongs = d.artistSongs();
        env.copy = [&copied](const QString& text) { copied << text; };
        // The recording lists are captured by reference and declared before the controller, so
        // they outlive every callback it can make.
        env.play = [&played](QString rowKey) -> QCoro::Task<> {
            played << rowKey;
            co_return;
        };
        env.push = [&pushed](const QString& location) { pushed << location; };
        UnorganizedSongsController controller(env);
        controller.setArtist(artist());
        QmlTestView view({900, 600});
        QVERIFY(loadPageOver(view, QStringLiteral("UnorganizedSongsPage"), &controller));
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("unorganizedSong_0"), true) != nullptr; }));
        QVERIFY(!view.find(QStringLiteral("unorganizedSong_1")));
        QCOMPARE(textOf(view, "pageTitle"), QStringLiteral("Unorganized Songs Detection"));
        QCOMPARE(textOf(view, "unorganizedPath_0"), QStringLiteral("Ann/loose.flac"));
        QVERIFY(WindowDriver::visibleTexts(view.get("unorganizedSong_0")).contains("2022-02-03 04:05:06"));
        QVERIFY(WindowDriver::visibleTexts(view.get("unorganizedReminder")).contains(
            "After moving the song on the server, remember to manually synchronize the application data~"));
        view.click(view.get("unorganizedCopy_0"));
        view.click(view.get("unorganizedPlay_0"));
        view.click(view.get("unorganizedInfo_0"));
        QCOMPARE(copied, QStringList{"Ann/loose.flac"});
        QVERIFY(waitUntil([&] { return played == QStringList{loose.rowKey}; }));
        QCOMPARE(pushed, QStringList{"/song_info?id=loose"});
    }

    void pictures_data() { PageShots::addRows(); }
    // Saves one picture of each of the three pages for every row that PageShots adds. Apart from
    // the waits and the saving it checks little, and it is skipped unless a target folder is set.
    void pictures()
    {
        if (PageShots::folder().isEmpty())
            QSKIP("VELORIN_PAGE_SHOTS not set");
        const PageShots shots;
        setAppLocale(QLocale(QString::fromLatin1(PageShots::rowLocale())));
        Detection d;
        for (int i = 0; i < 12; ++i)
            d.songs << song(QStringLiteral("n%1").arg(i), QStringLiteral("Night Drive (Take %1)").arg(i),
                            QStringLiteral("/music/Ann/Album %1/Night Drive.flac").arg(i));
        // These two titles differ only in the bracketed suffix and form group 1, after the twelve
        // "Night Drive" takes in group 0.
        d.songs << song("r1", "雨天", "/music/Ann/雨天.flac") << song("r2", "雨天 (Live)", "/music/Ann/Live/雨天.flac");
        DuplicateDetectionController detection(d.env());
        {
            // Each view lives in its own block, so it is destroyed before its controller and
            // before the next page is loaded.
            QmlTestView view({1000, 640});
            QVERIFY(loadPageOver(view, QStringLiteral("DuplicateDetectionPage"), &detection));
            QVERIFY(waitUntil([&] { return !detection.loading(); }));
            // Opens the second group without a click. The push callback only records the location,
            // so the detection page stays in view for the picture.
            detection.openDuplicateDetail(1);
            QTest::qWait(600);
            QVERIFY(view.savePng(shots.path(QStringLiteral("duplicate_detection"))));
        }
        Detail f;
        QList<SongRow> copies = nightCopies();
        // The apostrophe makes the picture include a command whose path needs quoting, and the
        // line break in c4 adds an entry shown as text only. All edits must come before
        // storeSongs, which writes the rows the page reads.
        copies[0].path = QStringLiteral("/music/Ann/It's Night/Night.flac");
        copies[0].starred = QDateTime::currentDateTime();
        copies << song("c4", "Night", "/music/Ann/line\nbreak/Night.flac");
        storeSongs(copies);
        putInPlaylists(copies[0], 2);
        DuplicateDetailController detail(f.env());
        detail.setSongIds({"c1", "c2", "c3", "c4"});
        {
            QmlTestView view({1000, 900});
            QVERIFY(loadPageOver(view, QStringLiteral("DuplicateDetailPage"), &detail));
            QVERIFY(waitUntil([&] { return detail.entries().size() == 4; }));
            detail.copyDeleteCommand(0);
            QTest::qWait(600);
            QVERIFY(view.savePng(shots.path(QStringLiteral("duplicate_detail"))));
        }
        UnorganizedSongsEnvironment env;
        env.currentServer = [&d] { return d.server; };
        QList<SongRow> tracks;
        // Eight tracks share one album folder and the last two lie in a deep one. Those two are
        // the songs the page lists, which is the count the wait below expects.
        for (int i = 0; i < 10; ++i)
            tracks << song(QStringLiteral("t%1").arg(i), QStringLiteral("Track %1").arg(i),
                           i < 8 ? QStringLiteral("/music/Ann/Album/%1.flac").arg(i)
                                 : QStringLiteral("/music/Ann/a very long folder name that goes on and on/and on again/还有更深的一层文件夹/%1.flac").arg(i));
        tracks[9].createTime = QDateTime(QDate(2022, 2, 3), QTime(4, 5, 6));
        // The list is captured by value, and captures are const in a lambda that is not mutable,
        // so co_return copies it and a second read would find it whole.
        env.artistSongs = [tracks](std::shared_ptr<MusicService>, QString) -> QCoro::Task<QList<SongRow>> { co_return tracks; };
        UnorganizedSongsController unorganized(env);
        {
            QmlTestView view({1000, 640});
            QVERIFY(loadPageOver(view, QStringLiteral("UnorganizedSongsPage"), &unorganized));
            QVERIFY(waitUntil([&] { return unorganized.songs().size() == 2; }));
            QTest::qWait(600);
            QVERIFY(view.savePng(shots.path(QStringLiteral("unorganized_songs"))));
        }
    }
};

QTEST_MAIN(TestFinderPages)
#include "tst_finder_pages.moc"
