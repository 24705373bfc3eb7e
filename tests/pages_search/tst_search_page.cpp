// The search page and the main window's search box, in the real shell: typed keywords reach the
// page through the box, the history, the result sections and their taps.
#include "app/shell/shell_context.h"
#include "app/flags/app_flags.h"
#include "base/app_events.h"
#include "base/event_bus.h"
#include "database/song_store.h"
#include "model/app_localizations.h"
#include "pages/search/search_result_page_controller.h"
#include "player/page_info.h"
#include "player/player_service.h"
#include "server/config/server_config.h"
#include "server/config/server_credentials.h"
#include "settings/global_settings.h"
#include "settings/preference_store.h"
#include "pages_server_setup/page_shots.h"
#include "support/current_server_fixture.h"
#include "support/database_fixture.h"
#include "support/held_searches.h"
#include "support/keyboard_user.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"
#include "support/stub_music_service.h"

#include <QMap>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// The shell as the window shows it, with the app-wide layers, its own router and a current
// server. `held` set: the page's searches go to it; else to the stored library.
struct SearchFixture {
    explicit SearchFixture(HeldSearches* held = nullptr, const char* locale = "en")
        : router(false, bus)
        , server([](ServerConfig& config, HttpClient* http) {
            return std::make_shared<StubMusicService>(MusicServerType::subsonic, config, http);
        })
    {
        setAppLocale(QLocale(QString::fromLatin1(locale)));
        PreferenceStore::instance().open(QDir(db.folder.support()).filePath(QStringLiteral("preferences.json")));
        GlobalSettings::instance().library.value().searchHistory.clear();
        SearchPageHooks& hooks = searchPageHooks();
        hooks = {};
        if (held)
            hooks.search = held->call();
        hooks.play = [this](SongListController& controller, int row) {
            played << row;
            playedList = controller.sourceKey();
        };
        hooks.openArtist = [this](const ArtistRow& artist, std::optional<QString>) { openedArtists << artist.name; };
        AppModels::Sources sources;
        sources.player = &player;
        sources.bus = &bus;
        sources.hasServers = [] { return true; };
        SidebarController::Hooks sidebar;
        sidebar.currentServer = [this] { return server.config->servers().front(); };
        sidebar.playerSettings = [this]() -> PlayerSettings& { return playerSettings; };
        shell = std::make_unique<ShellContext>(router, std::make_unique<AppModels>(sources), sidebar,
                                               ShellShortcuts::Hooks{}, bus);
        ShellContext::setInstance(shell.get());
    }
    ~SearchFixture()
    {
        view.reset();
        ShellContext::setInstance(nullptr);
        searchPageHooks() = {};
        GlobalSettings::instance().library.value().searchHistory.clear();
        PreferenceStore::instance().close();
        setAppLocale(QLocale(QStringLiteral("en")));
    }

    bool load(QSize size = {1000, 600})
    {
        view = std::make_unique<QmlTestView>(size);
        return view->load(QmlTestView::withAppLayers(QStringLiteral("MainWindowShell { anchors.fill: parent }")));
    }
    void settle()
    {
        bus.drain();
        processEvents(20);
    }
    QQuickItem* box() { return view->get(QStringLiteral("mainSearchBox")); }
    // Types into the real search box and presses Enter.
    void submit(const QString& text)
    {
        view->click(box());
        view->typeText(text);
        view->pressKey(Qt::Key_Return);
        settle();
    }
    QQuickItem* shown(const char* name) { return view->find(QString::fromLatin1(name), true); }
    QStringList shownTitles(const char* name = "songTileTitle")
    {
        QStringList titles;
        for (QQuickItem* item : view->findAll(QString::fromLatin1(name), true))
            titles << item->property("text").toString();
        return titles;
    }
    // The titles of the song rows inside the result list's view, top to bottom (rows made
    // beyond it, for a scroll to come, are not in sight).
    QStringList titlesInSight()
    {
        const QRectF list = QmlTestView::sceneRect(shown("searchList"));
        QMap<qreal, QString> titles;
        for (QQuickItem* item : view->findAll(QStringLiteral("songTileTitle"), true)) {
            const QRectF at = QmlTestView::sceneRect(item);
            if (list.contains(at.center()))
                titles.insert(at.y(), item->property("text").toString());
        }
        return titles.values();
    }
    QStringList history() const { return GlobalSettings::instance().library.value().searchHistory; }
    QString location() const { return router.currentLocation(); }
    void setHistory(const QStringList& entries)
    {
        GlobalSettings::instance().library.value().searchHistory = entries;
        emit GlobalSettings::instance().library.changed();
    }
    void longPress(QQuickItem* item)
    {
        const QPoint at = QmlTestView::sceneRect(item).center().toPoint();
        QTest::mousePress(&view->view(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::qWait(1000);
        QTest::mouseRelease(&view->view(), Qt::LeftButton, Qt::NoModifier, at);
        settle();
    }

    EventBus bus;
    PlayerService player;
    AppRouter router;
    PlayerSettings playerSettings;
    DatabaseFixture db;
    CurrentServerFixture server;
    std::unique_ptr<ShellContext> shell;
    std::unique_ptr<QmlTestView> view;
    QList<int> played;
    QString playedList;
    QStringList openedArtists;
};

SongRow storedSong(const QString& id, const QString& title)
{
    Song song = fixtureSong(id);
    song.title = title;
    return SongRow::fromServer(song);
}

} // namespace

class TestSearchPage : public QObject {
    Q_OBJECT

private slots:
    // Keywords typed into the box are searched as typed against the stored library: CJK and
    // accented text, and the LIKE wildcards taken literally.
    void typedKeywordsFindTheirSongs_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("Chinese") << QStringLiteral("周杰伦") << QStringList{"周杰伦 晴天"};
        QTest::newRow("accented, ASCII case folded") << QStringLiteral("beyoncé") << QStringList{"Beyoncé Halo"};
        QTest::newRow("percent and underscore are literal") << QStringLiteral("100%_off") << QStringList{"100%_off deal"};
        QTest::newRow("underscore alone") << QStringLiteral("a_b") << QStringList{"a_b"};
        QTest::newRow("a slash in the keyword") << QStringLiteral("AC/DC") << QStringList{"AC/DC Live"};
    }
    void typedKeywordsFindTheirSongs()
    {
        QFETCH(QString, keyword);
        QFETCH(QStringList, titles);
        SearchFixture f;
        runTask(saveSongs({storedSong("1", "周杰伦 晴天"), storedSong("2", "Beyoncé Halo"), storedSong("3", "Beyonce Plain"),
                           storedSong("4", "100%_off deal"), storedSong("5", "100abcoff deal"), storedSong("6", "a_b"),
                           storedSong("7", "axb"), storedSong("8", "AC/DC Live")}));
        QVERIFY(f.load());

        f.submit(keyword);
        QVERIFY(waitUntil([&] { return !f.shownTitles().isEmpty(); }));
        QCOMPARE(f.shownTitles(), titles);
        QCOMPARE(f.view->get(QStringLiteral("searchTitleKeyword"))->property("text").toString(), keyword);
        QCOMPARE(f.history(), QStringList{keyword});
        QCOMPARE(f.router.top().properties.value(QStringLiteral("keyword")).toString(), keyword);
        // the history is stored
        QVERIFY(PreferenceStore::instance().text(QStringLiteral("library_settings")).value_or(QString()).contains(keyword));
    }

    // Each keyword from the box gets its own page; a late reply of the older search neither
    // fills the newer page nor ends its busy state.
    void overlappingSearchesOnlyTheLastFillsThePage()
    {
        HeldSearches held;
        SearchFixture f(&held);
        QVERIFY(f.load());

        f.submit(QStringLiteral("ab"));
        QVERIFY(waitUntil([&] { return held.asked.size() == 1; }));
        QVERIFY(f.shown("searchBusy"));
        QQuickItem* field = f.box();
        field->setProperty("text", QString());
        f.submit(QStringLiteral("abc"));
        QVERIFY(waitUntil([&] { return held.asked.size() == 2; }));
        QCOMPARE(held.asked, (QStringList{"ab", "abc"}));
        QCOMPARE(f.history(), (QStringList{"abc", "ab"}));

        held.answer(QStringLiteral("ab"));
        QVERIFY(f.shown("searchBusy"));
        QVERIFY(!f.shown("searchNoData"));
        QCOMPARE(f.shownTitles(), QStringList{});

        held.answer(QStringLiteral("abc"));
        QVERIFY(waitUntil([&] { return !f.shownTitles().isEmpty(); }));
        QCOMPARE(f.shownTitles(), QStringList{"abc"});
        QVERIFY(!f.shown("searchBusy"));

        // back on the first page: its own result
        f.router.pop();
        f.settle();
        QVERIFY(waitUntil([&] { return f.shownTitles() == QStringList{"ab"}; }));
    }

    void emptyReplyShowsNoData()
    {
        HeldSearches held;
        held.empty << QStringLiteral("zz");
        SearchFixture f(&held);
        QVERIFY(f.load());
        f.submit(QStringLiteral("zz"));
        QVERIFY(waitUntil([&] { return held.asked.size() == 1; }));
        QVERIFY(!f.shown("searchNoData"));
        held.answer(QStringLiteral("zz"));
        QVERIFY(waitUntil([&] { return f.shown("searchNoData"); }));
        QCOMPARE(f.shown("searchNoData")->property("text").toString(), QStringLiteral("No Data"));
        QVERIFY(!f.shown("songsHeader"));
    }

    // The search page without a keyword shows the history; a chip searches on the same page, a
    // long press removes the entry, "Clear" empties the history.
    void historyChips()
    {
        HeldSearches held;
        SearchFixture f(&held);
        f.setHistory({QStringLiteral("abc"), QStringLiteral("周杰伦"), QStringLiteral("x")});
        QVERIFY(f.load());
        f.router.pushNamed(QStringLiteral("search"));
        f.settle();
        QVERIFY(waitUntil([&] { return f.shown("historySection"); }));
        QStringList chips;
        for (QQuickItem* chip : f.view->findAll(QStringLiteral("historyChip"), true))
            chips << chip->property("modelData").toString();
        QCOMPARE(chips, (QStringList{"abc", "周杰伦", "x"}));
        QCOMPARE(f.view->get(QStringLiteral("searchTitle"))->property("text").toString(), QStringLiteral("Search: "));
        QVERIFY(held.asked.isEmpty());

        // long press: removed, stored, toasted
        f.longPress(f.view->findAll(QStringLiteral("historyChip"), true).at(2));
        QCOMPARE(f.history(), (QStringList{"abc", "周杰伦"}));
        QVERIFY(waitUntil([&] { return f.shownTitles("notifyToastText").contains(QStringLiteral("Delete Success")); }));

        // a tap: searched at once on this page, the title keeps the route's (empty) keyword
        const int depth = f.router.depth();
        f.view->click(f.view->findAll(QStringLiteral("historyChip"), true).at(1));
        f.settle();
        QCOMPARE(held.asked, QStringList{"周杰伦"});
        QCOMPARE(f.router.depth(), depth);
        QVERIFY(!f.shown("historySection"));
        held.answer(QStringLiteral("周杰伦"));
        QVERIFY(waitUntil([&] { return f.shownTitles() == QStringList{"周杰伦"}; }));
        QCOMPARE(f.view->get(QStringLiteral("searchTitleKeyword"))->property("text").toString(), QString());
        QCOMPARE(f.history(), (QStringList{"abc", "周杰伦"}));

        // "Clear" on a fresh history page
        f.router.pushNamed(QStringLiteral("search"));
        f.settle();
        QVERIFY(waitUntil([&] { return f.shown("clearHistoryButton"); }));
        f.view->click(f.shown("clearHistoryButton"));
        f.settle();
        QVERIFY(f.history().isEmpty());
        QVERIFY(!f.shown("historySection"));
    }

    void albumTapOpensItsSongs_data()
    {
        QTest::addColumn<qint64>("year");
        QTest::addColumn<QString>("subTitle");
        QTest::newRow("1970") << qint64(1970) << QStringLiteral("year: Unknown");
        QTest::newRow("no year") << qint64(0) << QStringLiteral("year: Unknown");
        QTest::newRow("1971") << qint64(1971) << QStringLiteral("year: 1971");
    }
    void albumTapOpensItsSongs()
    {
        QFETCH(qint64, year);
        QFETCH(QString, subTitle);
        HeldSearches held;
        held.albums = {{QStringLiteral("al7"), year}};
        SearchFixture f(&held);
        QVERIFY(f.load());
        f.submit(QStringLiteral("ab"));
        QVERIFY(waitUntil([&] { return held.asked.size() == 1; }));
        held.answer(QStringLiteral("ab"));
        QVERIFY(waitUntil([&] { return f.shown("albumCard"); }));
        QCOMPARE(f.shownTitles("coverCardSubtitle"), QStringList{"A/B"});
        // multi-select is left before the album opens
        f.view->click(f.shown("multiSelectButton"));
        f.settle();
        QVERIFY(f.shown("selectAllButton"));

        f.view->click(f.shown("albumCard"));
        f.settle();
        const PageInfo info = PageInfo::fromMap(f.router.top().properties.value(QStringLiteral("pageInfo")).toMap());
        QCOMPARE(info.type, QStringLiteral("album"));
        QCOMPARE(info.pageTitle, QStringLiteral("Album al7"));
        QCOMPARE(info.pageSubTitle, subTitle);
        QCOMPARE(info.id, QStringLiteral("al7"));
        QVERIFY(!info.isSmartPlaylist);
        f.router.pop();
        f.settle();
        QVERIFY(waitUntil([&] { return f.shown("multiSelectButton"); }));
        QVERIFY(!f.shown("selectAllButton"));
    }

    // Songs play from the tapped row; in multi-select a tap selects; artists open their page.
    void songAndArtistTaps()
    {
        HeldSearches held;
        held.artists = {QStringLiteral("Ann"), QStringLiteral("Bo")};
        SearchFixture f(&held);
        QVERIFY(f.load());
        f.submit(QStringLiteral("ab"));
        QVERIFY(waitUntil([&] { return held.asked.size() == 1; }));
        held.answer(QStringLiteral("ab"));
        QVERIFY(waitUntil([&] { return f.shown("searchSongTile"); }));
        QCOMPARE(f.shownTitles("songTileIndex"), QStringList{"1"});

        f.view->click(f.shown("searchSongTile"));
        f.settle();
        QCOMPARE(f.played, QList<int>{0});
        QCOMPARE(f.playedList, QStringLiteral("search=ab"));

        f.view->click(f.shown("multiSelectButton"));
        f.settle();
        QCOMPARE(f.shown("multiSelectButton")->property("text").toString(), QStringLiteral("Finished"));
        QCOMPARE(f.shown("selectAllButton")->property("glyph").toString(), QStringLiteral("check_box_outline_blank"));
        f.view->click(f.shown("searchSongTile"));
        f.settle();
        QCOMPARE(f.played, QList<int>{0});
        QCOMPARE(f.shown("selectAllButton")->property("glyph").toString(), QStringLiteral("check_box"));

        const QList<QQuickItem*> artists = f.view->findAll(QStringLiteral("artistCard"), true);
        QCOMPARE(artists.size(), 2);
        f.view->click(artists.at(1));
        f.settle();
        QCOMPARE(f.openedArtists, QStringList{"Bo"});
        QCOMPARE(f.shown("multiSelectButton")->property("text").toString(), QStringLiteral("Multi Select"));
    }

    // A keyword that matches much of a large library: the list spans every match but holds only
    // the rows near the view, the search keeps no second copy of them, and the rows not held are
    // read again from the library by their page.
    void manyMatchesAreHeldNearTheView()
    {
        SearchFixture f;
        QList<SongRow> songs;
        QStringList titles;
        for (int i = 0; i < 4000; ++i) {
            titles << QStringLiteral("River %1").arg(i, 4, 10, QLatin1Char('0'));
            // ids of any script: the list keeps the matches' keys packed
            songs << storedSong(QStringLiteral("s%1%2").arg(i).arg(i % 3 ? QString() : QStringLiteral("-夏é")), titles.last());
        }
        runTask(saveSongs(songs));
        QVERIFY(f.load());
        // the rows read for the list and let go: the freed memory is handed back
        int letGo = 0;
        QObject context;
        const Subscription seen = appEventBus().on<ContentLetGoEvent>(&context, [&](const ContentLetGoEvent&) { ++letGo; });
        f.submit(QStringLiteral("River"));
        QVERIFY(waitUntil([&] { return !f.shownTitles().isEmpty(); }));
        QVERIFY(waitUntil([&] { return letGo == 1; }));
        // the page's controller lives with its route entry, not under the page's items
        auto* controller = qvariant_cast<SearchResultPageController*>(f.shown("searchResultPage")->property("pageController"));
        QVERIFY(controller);
        SongListSource* list = controller->songs();
        QCOMPARE(list->count(), 4000);
        QVERIFY(!list->holdsAllRows());
        QVERIFY(controller->search().result()->songs.isEmpty());

        QStringList read;
        for (const SongListItem& row : runTask(list->rowsInRange(0, 4000)))
            read << std::get<SongRow>(row).title;
        read.sort();
        QCOMPARE(read, titles);
        QVERIFY(!list->holdsAllRows());

        // under other pages it holds less, and still reads every match
        controller->pageTakenDown();
        QVERIFY(list->heldSongs().size() <= 300);
        read.clear();
        for (const SongListItem& row : runTask(list->rowsInRange(0, 4000)))
            read << std::get<SongRow>(row).title;
        read.sort();
        QCOMPARE(read, titles);
    }

    // Four library pages from the sidebar, each followed by a search typed in the box and three
    // wheel notches down its songs; Back through them all brings every search page back where
    // the user left it, its rows drawn with their own songs (the older ones were built again
    // over what they kept, their rows let go under the later pages).
    void backThroughSeveralSearchesEachAtItsPlace()
    {
        SearchFixture f;
        const QStringList keywords{QStringLiteral("Echo"), QStringLiteral("长城"), QStringLiteral("Café"), QStringLiteral("River")};
        QList<SongRow> songs;
        for (const QString& keyword : keywords)
            for (int i = 0; i < 600; ++i)
                songs << storedSong(QStringLiteral("%1-%2").arg(keywords.indexOf(keyword)).arg(i),
                                    QStringLiteral("%1 %2").arg(keyword).arg(i, 3, 10, QLatin1Char('0')));
        runTask(saveSongs(songs));
        QVERIFY(f.load());
        struct Left {
            QString location;
            qreal place;
            QStringList titles;
        };
        QList<Left> left;
        for (int i = 0; i < keywords.size(); ++i) {
            f.view->click(f.view->get(QStringLiteral("sidebarEntry_%1").arg(QList<int>{1, 2, 3, 5}[i])));
            f.settle();
            // the box still holds the last keyword: the new one is typed over it
            f.view->click(f.box());
            f.view->pressKey(Qt::Key_A, Qt::ControlModifier);
            f.view->typeText(keywords[i]);
            f.view->pressKey(Qt::Key_Return);
            f.settle();
            QVERIFY2(waitUntil([&] { return f.shownTitles().size() > 5 && !f.shownTitles().contains(QString()); }),
                     qPrintable(f.location() + u' ' + f.shownTitles().join(u',')));
            QQuickItem* list = f.shown("searchList");
            f.view->wheel(list, 3);
            QVERIFY(waitUntil([&] { return !list->property("moving").toBool(); }));
            f.settle();
            left.append({f.location(), list->property("contentY").toReal(), f.titlesInSight()});
            QVERIFY2(left.last().place > 100, qPrintable(QString::number(left.last().place)));
            QVERIFY(left.last().titles.first().startsWith(keywords[i]));
        }
        QCOMPARE(f.router.depth(), 9);

        while (!left.isEmpty()) {
            const Left page = left.takeLast();
            while (f.location() != page.location)
                f.view->click(f.view->get(QStringLiteral("backButton")));
            f.settle();
            QQuickItem* list = nullptr;
            QVERIFY2(waitUntil([&] {
                         list = f.shown("searchList");
                         return list && list->property("contentY").toReal() == page.place && f.titlesInSight() == page.titles;
                     }),
                     qPrintable(QStringLiteral("%1 at %2 (left at %3): %4").arg(page.location)
                                    .arg(list ? list->property("contentY").toReal() : -1).arg(page.place)
                                    .arg(list ? f.titlesInSight().join(u',') : QString())));
        }
    }

    // The box: Enter on nothing opens the history page and records nothing; the suggestions are
    // the history, and a chosen one is searched and moved to the front; Escape closes them, then
    // leaves the field, which held the window's shortcuts off meanwhile.
    void searchBoxSuggestionsAndKeys()
    {
        HeldSearches held;
        SearchFixture f(&held, "zh");
        f.setHistory({QStringLiteral("abc"), QStringLiteral("Abd"), QStringLiteral("x")});
        QVERIFY(f.load());
        QCOMPARE(f.box()->property("placeholderText").toString(), QStringLiteral("搜索"));

        f.submit(QString());
        QCOMPARE(f.location(), QStringLiteral("/search"));
        QCOMPARE(f.history(), (QStringList{"abc", "Abd", "x"}));
        QVERIFY(AppFlags::instance().textFieldHasFocus());

        f.view->typeText(QStringLiteral("ab"));
        f.settle();
        QVERIFY(waitUntil([&] { return f.shown("searchSuggestion"); }));
        QStringList offered;
        for (QQuickItem* item : f.view->findAll(QStringLiteral("searchSuggestion"), true))
            offered << item->property("modelData").toString();
        QCOMPARE(offered, (QStringList{"abc", "Abd"}));
        // typing alone searched nothing
        QVERIFY(held.asked.isEmpty());
        QCOMPARE(f.location(), QStringLiteral("/search"));

        f.view->pressKey(Qt::Key_Down);
        f.view->pressKey(Qt::Key_Down);
        f.view->pressKey(Qt::Key_Return);
        f.settle();
        QCOMPARE(f.history(), (QStringList{"Abd", "abc", "x"}));
        QCOMPARE(f.router.top().properties.value(QStringLiteral("keyword")).toString(), QStringLiteral("Abd"));
        QVERIFY(waitUntil([&] { return held.asked == QStringList{"Abd"}; }));

        // Escape: first the suggestions, then the field
        f.view->pressKey(Qt::Key_Down);
        QVERIFY(waitUntil([&] { return f.shown("searchSuggestion"); }));
        f.view->pressKey(Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return !f.shown("searchSuggestion"); }));
        QVERIFY(f.box()->hasActiveFocus());
        f.view->pressKey(Qt::Key_Escape);
        QVERIFY(!f.box()->hasActiveFocus());
        QVERIFY(!AppFlags::instance().textFieldHasFocus());
        held.answer(QStringLiteral("Abd"));

        // a held Enter submits once: its repeats open nothing more
        f.box()->setProperty("text", QString());
        f.view->click(f.box());
        f.view->typeText(QStringLiteral("held"));
        const int depth = f.router.depth();
        for (const bool repeat : {false, true, true}) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), repeat);
            QCoreApplication::sendEvent(&f.view->view(), &press);
        }
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(&f.view->view(), &release);
        f.settle();
        QCOMPARE(f.router.depth(), depth + 1);
        QVERIFY(waitUntil([&] { return held.asked.count(QStringLiteral("held")) == 1; }));
        processEvents(100);
        QCOMPARE(held.asked.count(QStringLiteral("held")), 1);
        held.answer(QStringLiteral("held"));
    }

    // A result with artists and albums shows no card cut at the page's header or the window's
    // edge, with the first song, which has the keys, in sight.
    void theSectionsShowFromTheirTop_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1000x600") << QSize(1000, 600);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void theSectionsShowFromTheirTop()
    {
        QFETCH(QSize, size);
        HeldSearches held;
        for (int i = 1; i <= 9; ++i)
            held.albums.append({QStringLiteral("al%1").arg(i), 2000 + i});
        held.artists = {QStringLiteral("Ann"), QStringLiteral("Bo")};
        SearchFixture f(&held);
        QVERIFY(f.load(size));
        f.submit(QStringLiteral("ab"));
        QVERIFY(waitUntil([&] { return held.asked.size() == 1; }));
        held.answer(QStringLiteral("ab"));
        QVERIFY(waitUntil([&] { return f.shown("albumCard") && f.shown("artistCard") && f.shown("songTileTitle"); }));
        f.settle();
        const QRectF list = QmlTestView::sceneRect(f.view->get(QStringLiteral("searchList")));
        const auto whole = [&list](QQuickItem* item) {
            const QRectF r = QmlTestView::sceneRect(item);
            return !r.intersects(list) || (r.top() >= list.top() && r.bottom() <= list.bottom());
        };
        QVERIFY(waitUntil([&] {
            for (const char* name : {"artistCard", "albumCard"})
                for (QQuickItem* item : f.view->findAll(QString::fromLatin1(name), true))
                    if (!whole(item))
                        return false;
            return true;
        }));
        QQuickItem* song = f.shown("searchSongTile");
        QVERIFY(song && song->hasActiveFocus());
        QVERIFY(QmlTestView::sceneRect(song).intersects(list) && whole(song));
    }

    // Back in the box with the mouse after a search, Tab goes into what it found, through the
    // results and only then to the sidebar; Shift+Tab comes back the same way. Each stop shows.
    void tabFromTheBoxGoesIntoTheResults()
    {
        HeldSearches held;
        held.albums.append({QStringLiteral("al1"), 2001});
        held.artists = {QStringLiteral("Ann")};
        SearchFixture f(&held);
        QVERIFY(f.load());
        f.submit(QStringLiteral("ab"));
        QVERIFY(waitUntil([&] { return held.asked.size() == 1; }));
        held.answer(QStringLiteral("ab"));
        QVERIFY(waitUntil([&] { return f.shown("albumCard") && f.shown("artistCard") && f.shown("searchSongTile"); }));
        f.settle();
        KeyboardUser keys(*f.view);
        f.view->click(f.box());
        f.settle();
        QVERIFY(f.box()->hasActiveFocus());

        const QStringList stops = keys.tabRound(60);
        QVERIFY2(!stops.isEmpty(), qPrintable(keys.problem()));
        const QStringList results{QStringLiteral("artistCard"), QStringLiteral("albumCard"),
                                  QStringLiteral("multiSelectButton"), QStringLiteral("searchSongTile")};
        QCOMPARE(stops.mid(0, results.size()), results);
        QCOMPARE(stops.value(results.size()), QStringLiteral("sidebarList"));
        QCOMPARE(stops.last(), QStringLiteral("mainSearchBox"));
        QCOMPARE(stops.count(QStringLiteral("sidebarList")), 1);

        // back: from the first result to the box, from the sidebar to the last result
        QVERIFY2(keys.tabUntilNamed(QStringLiteral("artistCard"), 10), qPrintable(keys.problem()));
        QVERIFY2(keys.tabUntilNamed(QStringLiteral("mainSearchBox"), 1, true), qPrintable(keys.problem()));
        QVERIFY2(keys.tabUntilNamed(QStringLiteral("sidebarList"), 10), qPrintable(keys.problem()));
        QVERIFY2(keys.tabUntilNamed(QStringLiteral("searchSongTile"), 1, true), qPrintable(keys.problem()));
    }

    // Pictures for a person to look at, when VELORIN_PAGE_SHOTS names a folder.
    void renderPages_data() { PageShots::addRows(); }
    void renderPages()
    {
        if (PageShots::folder().isEmpty())
            QSKIP("set VELORIN_PAGE_SHOTS to a folder to save the pictures");
        const PageShots shots;
        HeldSearches held;
        for (int i = 1; i <= 9; ++i)
            held.albums.append({QStringLiteral("al%1").arg(i), 2000 + i});
        held.artists = {QStringLiteral("Ann"), QStringLiteral("Bo"), QStringLiteral("周杰伦")};
        SearchFixture f(&held, PageShots::rowLocale().constData());
        for (const QSize size : {QSize(1000, 600), QSize(1920, 1080)}) {
            QVERIFY(f.load(size));
            f.submit(QStringLiteral("ab"));
            QVERIFY(waitUntil([&] { return !held.asked.isEmpty(); }));
            held.answer(QStringLiteral("ab"));
            QVERIFY(waitUntil([&] { return f.shown("albumCard"); }));
            QTest::qWait(500);
            QVERIFY(f.view->savePng(shots.path(QStringLiteral("search_%1").arg(size.width()))));
            held.asked.clear();
        }
    }
};

QTEST_MAIN(TestSearchPage)
#include "tst_search_page.moc"
