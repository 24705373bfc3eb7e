// The artist page over its real controller, with its data sources fakes: the tabs, rating and
// menu by server kind, the counts it completes, the biography as plain text, the albums by year,
// and a rating the server refuses.
#include "model/app_localizations.h"
#include "pages/artists/artist_detail_controller.h"
#include "pages/artists/artist_list_model.h"
#include "player/queue/library_item_changed_event.h"
#include "server/config/server_config.h"
#include "server/config/server_credentials.h"
#include "support/answer_gate.h"
#include "app/theme/app_theme.h"
#include "pages_server_setup/page_shots.h"
#include "support/page_under_test.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"
#include "support/stub_music_service.h"
#include "support/text_line_spacing.h"

#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace velorin;
using namespace velorin::test;

namespace {

// Makes a row whose title follows from its id, as "Album a" for "a". A year of 0 stands for an
// unknown one.
AlbumRow album(const QString& id, qint64 year)
{
    Album a;
    a.id = id;
    a.title = QStringLiteral("Album ") + id;
    a.year = year;
    return AlbumRow(a);
}

// The artist as the server tells of it, with a biography of `sentences` sentences.
ArtistRow withBiography(int sentences)
{
    ArtistRow known;
    // The same id as the artist Detail sets up, so the answer belongs to the artist on the page.
    known.itemId = QStringLiteral("ar1");
    QStringList text;
    for (int i = 0; i < sentences; ++i)
        text << QStringLiteral("Sentence %1 of a long life in music.").arg(i);
    // Joined by spaces and without line breaks, so the number of lines on the page comes from
    // wrapping alone.
    known.biography = text.join(u' ');
    return known;
}

// A real controller over fakes that read these fields when called, so a test changes them after
// construction and before the call they should affect. The constructor sets the artist "Ann" with
// an id and a name and nothing else, which leaves biography, rating and star to be filled in. The
// fakes capture `this`, so the fixture must not move.
struct Detail {
    std::shared_ptr<ServerConfig> config;
    std::shared_ptr<MusicService> server;
    // The total the server reports, which need not match the rows in artistSongs. The counts shown
    // on the page come from totals like this one.
    qint64 songTotal = 12;
    QList<SongRow> artistSongs;   // every song of the artist (page size 0)
    qint64 albumTotal = 3;
    // Out of order by year on purpose. There are four rows against a total of 3, so "3 Albums" in
    // a test proves that the total is shown and not the number of rows.
    QList<AlbumRow> albums{album("a", 2001), album("b", 1999), album("c", 1970), album("d", 2015)};
    std::optional<ArtistRow> detail;          // what the server says of the artist; none: no artist info
    bool refuse = false;
    // A rating waits here while `holding` is set, which lets a test look at the controller in the
    // middle of a change.
    AnswerGate gate;
    // A call adds to this list and to `stars` alike, so the two stay in step; the part that a call
    // does not change is recorded as nullopt.
    QList<std::optional<int>> ratings;
    QList<std::optional<bool>> stars;
    QStringList errors;
    QStringList successes;
    QStringList pushed;
    EventBus bus;
    QList<LibraryItemChangedEvent> changed;
    // Declared after the bus and the list it fills, so it is destroyed before them and no event
    // can reach a list that is gone.
    Subscription watch;
    std::unique_ptr<ArtistDetailController> controller;

    explicit Detail(MusicServerType kind = MusicServerType::subsonic)
    {
        config = unreachableServer(kind);
        server = std::make_shared<StubMusicService>(kind, *config, nullptr);
        ArtistDetailEnvironment env;
        env.currentServer = [this] { return server; };
        env.songs = [this](std::shared_ptr<MusicService>, int pageSize, SongsOptions) -> QCoro::Task<PagedResult<SongRow>> {
            // Rows are handed out just for page size 0, which means the whole list; with other
            // sizes the caller gets the total alone.
            co_return pageOf(pageSize == 0 ? artistSongs : QList<SongRow>{}, songTotal, 1, pageSize);
        };
        env.albums = [this](std::shared_ptr<MusicService>, AlbumsOptions options) -> QCoro::Task<PagedResult<AlbumRow>> {
            // Page size 1 serves as a question for the count and gets no rows; other sizes get the
            // albums.
            co_return pageOf(options.pageSize == 1 ? QList<AlbumRow>{} : albums, albumTotal, 1, options.pageSize);
        };
        env.artistDetail = [this](std::shared_ptr<MusicService>, QString, std::optional<QString>) -> QCoro::Task<std::optional<ArtistRow>> {
            co_return detail;
        };
        // The refresh after a change uses the same fake, so setting `detail` also decides what the
        // server says once a rating or favourite has been sent.
        env.refreshArtistDetail = env.artistDetail;
        env.rate = [this](std::shared_ptr<MusicService>, QString, std::optional<int> rating, std::optional<bool> starred) -> QCoro::Task<> {
            // Recorded before the wait, so a held or refused call is counted as well.
            ratings << rating;
            stars << starred;
            co_await gate.pass();
            // Looked at after the gate, through the captured `this`: the closure has to outlive
            // the wait, and a test may still change the outcome while the call is held.
            if (refuse)
                throw std::runtime_error("refused");
            co_return;
        };
        env.networkUsable = [] { return true; };
        env.push = [this](const QString& location) { pushed << location; };
        env.showError = [this](const QString& text) { errors << text; };
        env.showSuccess = [this](const QString& text) { successes << text; };
        env.bus = &bus;
        // Events land in `changed` when the bus is drained, so tests call drain() before they
        // count them.
        watch = bus.on<LibraryItemChangedEvent>(nullptr, [this](const LibraryItemChangedEvent& e) { changed << e; });
        controller = std::make_unique<ArtistDetailController>(env);
        ArtistRow artist;
        artist.itemId = QStringLiteral("ar1");
        artist.name = QStringLiteral("Ann");
        controller->setArtist(artist);
    }
};

} // namespace

class TestArtistDetail : public QObject {
    Q_OBJECT

private slots:
    // Runs before each row and turns a warning that contains "qml" into a failure, so a broken
    // binding fails the test even where no value is compared.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("qml"))); }
    // The locale is shared by the whole process, so the rows that switch to Chinese must not leave
    // it to the next one.
    void cleanup() { setAppLocale(QLocale(QStringLiteral("en"))); }

    void biographyLosesItsLinks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // What is cut runs from the opening bracket to a closing tag of one letter. The spaces on
        // both sides of the link stay, hence two in a row.
        QTest::newRow("a trailing link") << "Hi <a href=x>link</a> there" << "Hi  there";
        QTest::newRow("a longer closing tag stays") << "<div>x</div>" << "<div>x</div>";
        // The cut does not reach across a line break, so both lines keep their beginnings; a bold
        // tag goes the same way as a link.
        QTest::newRow("a link per line") << "one <a>1</a>\ntwo <b>2</b>" << "one \ntwo ";
        // The cut starts at the first bracket, passes over the longer closing tag and ends at the
        // one-letter one, so the whole text goes.
        QTest::newRow("a div ended by a later link") << "<div>x</div> <a>y</a>" << "";
        QTest::newRow("plain") << "Born in 1970." << "Born in 1970.";
    }
    void biographyLosesItsLinks()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(ArtistDetailController::stripBiography(text), shown);
    }

    void tabsRatingAndMenuByKind_data()
    {
        QTest::addColumn<MusicServerType>("kind");
        QTest::addColumn<int>("tabs");
        QTest::addColumn<bool>("rating");
        QTest::addColumn<int>("menu");
        // The one menu entry is the favourite; the finder entries need their songs loaded first,
        // which this test does not do.
        QTest::newRow("subsonic") << MusicServerType::subsonic << 3 << true << 1;
        QTest::newRow("plex") << MusicServerType::plex << 3 << true << 1;
        // Jellyfin and emby have no stars but can still mark a favourite.
        QTest::newRow("jellyfin") << MusicServerType::jellyfin << 3 << false << 1;
        QTest::newRow("emby") << MusicServerType::emby << 3 << false << 1;
        // Audio station has neither, and one tab fewer.
        QTest::newRow("audio station") << MusicServerType::audioStation << 2 << false << 0;
    }
    void tabsRatingAndMenuByKind()
    {
        QFETCH(MusicServerType, kind);
        QFETCH(int, tabs);
        QFETCH(bool, rating);
        QFETCH(int, menu);
        Detail d(kind);
        QCOMPARE(d.controller->tabLabels().size(), tabs);
        QCOMPARE(d.controller->showRating(), rating);
        QCOMPARE(d.controller->menuEntries().size(), menu);
    }

    // The finder entries show only when their finder has something to show, and open its page.
    void finderEntriesFollowTheArtistsSongs_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("keys");
        // Ten songs two folders deep set the usual layout of this artist's files.
        const QStringList tidy(10, QStringLiteral("A/B/s.flac"));
        QStringList untidy = tidy;
        // One song lies a folder higher than the other nine, which is what makes it unorganized.
        untidy[3] = QStringLiteral("A/s.flac");
        QStringList distinct;
        for (int i = 0; i < 10; ++i)
            distinct << QStringLiteral("Song %1").arg(i);
        QStringList repeated = distinct;
        // Replaces "Song 5". It counts as a second "Song 1" although its case differs and it
        // carries a bracketed addition.
        repeated[5] = QStringLiteral("song 1 (Live)");
        QTest::newRow("nothing found") << distinct << tidy << QStringList{"favorite"};
        QTest::newRow("a duplicate") << repeated << tidy << QStringList{"favorite", "duplicates"};
        QTest::newRow("an unorganized song") << distinct << untidy << QStringList{"favorite", "unorganized"};
        QTest::newRow("both") << repeated << untidy << QStringList{"favorite", "duplicates", "unorganized"};
    }
    void finderEntriesFollowTheArtistsSongs()
    {
        QFETCH(QStringList, titles);
        QFETCH(QStringList, paths);
        QFETCH(QStringList, keys);
        Detail d;
        for (int i = 0; i < titles.size(); ++i) {
            SongRow row;
            row.id = QStringLiteral("s%1").arg(i);
            row.title = titles[i];
            row.path = paths[i];
            d.artistSongs << row;
        }
        // This load asks for the artist's whole song list, the one request for which the fake
        // returns rows.
        runTask(d.controller->loadFinderEntries());
        QStringList shown;
        for (const QVariant& entry : d.controller->menuEntries())
            shown << entry.toMap().value("key").toString();
        QCOMPARE(shown, keys);
        // The first key is the favourite, which sends a change to the server and opens no page, so
        // it is left out and one push is expected for each of the others.
        for (const QString& key : keys.mid(1))
            d.controller->chooseMenuEntry(key);
        QCOMPARE(d.pushed.size(), keys.size() - 1);
        for (const QString& location : d.pushed) {
            QVERIFY(location.startsWith("/duplicate_detection?") || location.startsWith("/unorganized_detail?"));
            QVERIFY(location.contains("item_id=ar1"));
        }
    }

    void countsAreCompletedInBothLanguages_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<qint64>("albums");
        QTest::addColumn<qint64>("songs");
        QTest::addColumn<QString>("counts");
        QTest::newRow("en") << "en" << qint64(3) << qint64(12) << "3 Albums | 12 Songs";
        QTest::newRow("zh") << "zh" << qint64(3) << qint64(12) << "3 专辑 | 12 歌曲";
        // English switches to the singular at 1, separately for albums and songs; the Chinese
        // words are the same for any count.
        QTest::newRow("en, one of each") << "en" << qint64(1) << qint64(1) << "1 Album | 1 Song";
        QTest::newRow("zh, one of each") << "zh" << qint64(1) << qint64(1) << "1 专辑 | 1 歌曲";
    }
    void countsAreCompletedInBothLanguages()
    {
        QFETCH(QString, locale);
        QFETCH(qint64, albums);
        QFETCH(qint64, songs);
        QFETCH(QString, counts);
        // Set before the controller is built, so its texts are in this language from the start.
        setAppLocale(QLocale(locale));
        Detail d;
        d.albumTotal = albums;
        d.songTotal = songs;
        // Before the load the artist has no counts, and zero takes the plural in English.
        QCOMPARE(d.controller->countsText(), locale == "en" ? QStringLiteral("0 Albums | 0 Songs") : QStringLiteral("0 专辑 | 0 歌曲"));
        runTask(d.controller->loadArtistDetail());
        QCOMPARE(d.controller->countsText(), counts);
    }

    // Its "More" menu is as wide as its longest entry needs, in either language.
    void theMoreMenuShowsEveryEntryWhole_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en") << "en";
        QTest::newRow("zh") << "zh";
    }
    void theMoreMenuShowsEveryEntryWhole()
    {
        QFETCH(QString, locale);
        setAppLocale(QLocale(locale));
        Detail d;
        // a song of two titles and one outside its album's folder: both finders have something
        for (int i = 0; i < 10; ++i) {
            SongRow row;
            row.id = QStringLiteral("s%1").arg(i);
            // Song 5 repeats song 1 but for its case and addition, and song 3 below lies one
            // folder up, so each finder gets exactly one thing to report.
            row.title = i == 5 ? QStringLiteral("song 1 (Live)") : QStringLiteral("Song %1").arg(i);
            row.path = i == 3 ? QStringLiteral("A/s.flac") : QStringLiteral("A/B/s.flac");
            d.artistSongs << row;
        }
        runTask(d.controller->loadFinderEntries());
        QCOMPARE(d.controller->menuEntries().size(), 3);
        QmlTestView view({1000, 600});
        QVERIFY(loadPageOver(view, QStringLiteral("ArtistInfoPage"), d.controller.get()));
        view.click(view.get(QStringLiteral("artistMore")));
        for (const char* key : {"favorite", "duplicates", "unorganized"}) {
            QQuickItem* entry = nullptr;
            // The lambda stores the entry it finds, so the lines below work on the item that ended
            // the wait.
            QVERIFY(waitUntil([&] { return (entry = view.find(QStringLiteral("albumMenuEntry_") + QLatin1String(key), true)) != nullptr; }));
            // Whether a text is cut is known once it has been laid out; at width 0 the answer
            // would say nothing about the finished menu.
            QVERIFY(waitUntil([&] { return entry->width() > 0; }));
            bool whole = true;
            QString label;
            const QList<QQuickItem*> parts = entry->property("contentItem").value<QQuickItem*>()->childItems();
            // The label is recognised among the entry's parts by its elision on the right, since
            // it has no name of its own here.
            for (QQuickItem* part : parts)
                if (part->property("elide").toInt() == Qt::ElideRight) {
                    label = part->property("text").toString();
                    whole = !part->property("truncated").toBool();
                }
            // Without this, an entry in which no such label was found would pass, because `whole`
            // starts out true.
            QVERIFY2(!label.isEmpty(), key);
            QVERIFY2(whole, qPrintable(label));
        }
    }

    void albumsByYearWithUnknownYearsLast()
    {
        // The newest comes first: 2015, 2001, 1999, 1970, and then the album with year 0.
        const QList<AlbumRow> sorted = ArtistAlbumsModel::sortByYear(
            {album("a", 2001), album("b", 1999), album("c", 1970), album("d", 2015), album("e", 0)});
        QStringList order;
        for (const AlbumRow& a : sorted)
            order << a.id;
        QCOMPARE(order, (QStringList{"d", "a", "b", "c", "e"}));
        // 1970 is still sorted by its number but shown as unknown; 1971 is the first year shown as
        // it is.
        QCOMPARE(ArtistAlbumsModel::yearText(1970), QStringLiteral("Unknown"));
        QCOMPARE(ArtistAlbumsModel::yearText(1971), QStringLiteral("1971"));
    }

    void aBiographyIsFetchedOnlyWhenMissing()
    {
        Detail d;
        ArtistRow known;
        // The artist set by Detail has no biography, so the controller has to ask for this one.
        known.itemId = QStringLiteral("ar1");
        known.biography = QStringLiteral("Hi <a href=\"http://x\">more</a>");
        d.detail = known;
        runTask(d.controller->loadArtistDetail());
        // The link is stripped on the way in, and the space before it remains.
        QCOMPARE(d.controller->biography(), QStringLiteral("Hi "));
        // The event waits in the bus until it is drained; counted earlier, the list would still be
        // empty.
        d.bus.drain();
        QCOMPARE(d.changed.size(), 1);
        QVERIFY(d.changed.first().artist);
    }

    void aServerWithoutArtistInfoShowsThePageWithoutIt()
    {
        Detail d;   // no artist info, as supysonic answers error 0
        runTask(d.controller->loadArtistDetail());
        QCOMPARE(d.controller->biography(), QString());
        QCOMPARE(d.controller->similar()->rowCount(), 0);
        // The similar artists would come with the same answer, so their loading state has to end
        // even though nothing came.
        QVERIFY(!d.controller->similarLoading());
        // A server without artist info is no failure to the user: no message appears, and the
        // counts, which have their own sources, are completed all the same.
        QVERIFY(d.errors.isEmpty());
        QCOMPARE(d.controller->countsText(), QStringLiteral("3 Albums | 12 Songs"));
    }

    void plexRatesOutOfTen()
    {
        Detail d(MusicServerType::plex);
        // Starts from the controller's own row, so that id and name are kept when the changed copy
        // is set.
        ArtistRow artist = d.controller->artistRow();
        artist.rating = 7;
        d.controller->setArtist(artist);
        // Plex counts to ten and the page shows five stars: 7 / 2 = 3.5, which needs half stars.
        QCOMPARE(d.controller->ratingStars(), 3.5);
        QVERIFY(d.controller->halfStars());
        // Four stars go out as 4 × 2 = 8.
        runTask(d.controller->rateItem(4));
        QCOMPARE(d.ratings, (QList<std::optional<int>>{8}));
        // without a fresh copy from the server the choice stands
        QCOMPARE(d.controller->artistRow().rating, std::optional<qint64>(8));
        ArtistRow fresh = d.controller->artistRow();
        fresh.rating = 6;
        d.detail = fresh;
        // 2.5 stars go out as 5, but the copy fetched afterwards says 6, and the server's word
        // wins: 3 stars are shown.
        runTask(d.controller->rateItem(2.5));
        QCOMPARE(d.ratings.last(), std::optional<int>(5));
        QCOMPARE(d.controller->ratingStars(), 3.0);
    }

    void aRefusedRatingComesBackAndSaysSo()
    {
        Detail d;
        ArtistRow artist = d.controller->artistRow();
        artist.rating = 2;
        d.controller->setArtist(artist);
        d.refuse = true;
        // Created after setArtist, so the signal of that call is not counted.
        QSignalSpy changed(d.controller.get(), &ArtistDetailController::changed);
        runTask(d.controller->rateItem(5));
        // On a five-point server the stars are sent as they are. The call is recorded although it
        // fails, because the fake notes it before it throws.
        QCOMPARE(d.ratings, (QList<std::optional<int>>{5}));
        // The rating from before the choice is restored, not an empty one.
        QCOMPARE(d.controller->ratingStars(), 2.0);
        QVERIFY(!d.controller->busy());
        QCOMPARE(d.errors, QStringList{QStringLiteral("Rating failed")});
        QVERIFY(changed.count() >= 2);   // the choice at once, then the rating it went back to
        d.bus.drain();
        // The bus is drained first, so an event that was only queued would be seen here: a refused
        // change must not tell others that the artist changed.
        QVERIFY(d.changed.isEmpty());
    }

    void favouriteChangeWithItsTexts()
    {
        Detail d;
        ArtistRow starred;
        starred.itemId = QStringLiteral("ar1");
        // A favourite is kept as the time it was marked; the refresh returns this row, and with it
        // the controller knows the artist as starred.
        starred.starred = QDateTime::currentDateTime();
        d.detail = starred;
        d.controller->chooseMenuEntry(QStringLiteral("favorite"));
        // chooseMenuEntry hands back no task to run, so the test waits for the message that ends
        // the change.
        QVERIFY(waitUntil([&] { return !d.successes.isEmpty(); }));
        // The artist had no star, so the entry asks to set one; the list also shows that one call
        // was made.
        QCOMPARE(d.stars, (QList<std::optional<bool>>{true}));
        QCOMPARE(d.successes, QStringList{QStringLiteral("Added to favorites successfully")});
        // The same entry now offers the opposite action.
        QCOMPARE(d.controller->menuEntries().first().toMap().value("text").toString(), QStringLiteral("Remove from Favorites"));
        d.bus.drain();
        QCOMPARE(d.changed.size(), 1);
        d.refuse = true;
        d.controller->chooseMenuEntry(QStringLiteral("favorite"));
        QVERIFY(waitUntil([&] { return !d.errors.isEmpty(); }));
        // A refused favourite has a text of its own, different from the one for a rating.
        QCOMPARE(d.errors, QStringList{QStringLiteral("Operation failed")});
    }

    void aSecondChangeWhileOneRunsIsIgnored()
    {
        Detail d;
        // Set before the first call, so that it stops at the gate.
        d.gate.holding = true;
        // The task starts at once and runs as far as the gate, so the controller is already busy
        // on the next line. It is kept, as it must be finished further down.
        auto first = d.controller->rateItem(3);
        QVERIFY(d.controller->busy());
        // Ends without waiting for the gate; if it got as far as the fake, it would hang there
        // while the gate is closed.
        runTask(d.controller->rateItem(4));
        d.gate.open();
        // The task can be moved but not copied, so it is handed over to be run to its end.
        runTask(std::move(first));
        QVERIFY(!d.controller->busy());
        // Just the first choice reached the server; the second was dropped, not put off until
        // later.
        QCOMPARE(d.ratings.size(), 1);
    }

    // On the page: the tabs, the counts, the biography as text, and the albums tab by year.
    void thePageShowsTheArtist()
    {
        Detail d;
        ArtistRow known;
        known.itemId = QStringLiteral("ar1");
        // Markup of two kinds: a bold part that the stripping removes, and an image without a
        // closing tag, which stays.
        known.biography = QStringLiteral("<b>Bold</b> words <img src=\"http://127.0.0.1:9/x.png\"> stay text");
        d.detail = known;
        QmlTestView view({1000, 600});
        QVERIFY(loadPageOver(view, QStringLiteral("ArtistInfoPage"), d.controller.get()));
        QVERIFY(waitUntil([&] { return view.get(QStringLiteral("artistCounts"))->property("text") == "3 Albums | 12 Songs"; }));
        // The three sums add up to 3 when each tab is on the page once.
        QCOMPARE(view.findAll(QStringLiteral("artistTab_0"), true).size() + view.findAll(QStringLiteral("artistTab_1"), true).size()
                     + view.findAll(QStringLiteral("artistTab_2"), true).size(),
                 3);
        QQuickItem* biography = view.get(QStringLiteral("artistBiography"));
        QVERIFY(waitUntil([&] { return biography->isVisible(); }));
        QCOMPARE(biography->property("text").toString(), QStringLiteral(" words <img src=\"http://127.0.0.1:9/x.png\"> stay text"));
        // As plain text the image tag is drawn as characters; rich text would try to load its
        // picture.
        QCOMPARE(biography->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(view.find(QStringLiteral("artistRating"), true));
        // Albums count from 0, so the fourth being there means that the list is complete.
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("artistAlbum_3"), true) != nullptr; }));
        QStringList years;
        for (int i = 0; i < 4; ++i)
            years << view.get(QStringLiteral("artistAlbum_%1").arg(i))->property("subtitle").toString();
        // The last one is the album of 1970, which is shown without its year.
        QCOMPARE(years, (QStringList{"2015", "2001", "1999", "Unknown"}));
        view.click(view.get(QStringLiteral("artistAlbum_0")));
        QCOMPARE(d.pushed.size(), 1);
        QVERIFY(d.pushed.first().startsWith(QStringLiteral("/songs?")));
        // The first tile is the album of 2015, whose id is "d".
        QVERIFY(d.pushed.first().contains(QStringLiteral("id=d")));
    }

    // The header collapses from 330 to 110 as the pane scrolls: the cover (c = max(W / 5, 200))
    // shrinks to c × r and fades to opacity r; collapsed, the header stays on top on the
    // palette's ground while the biography passes under it.
    void theHeaderCollapsesAsThePaneScrolls()
    {
        Detail d;
        // Long enough for the pane to scroll past the header's full travel.
        d.detail = withBiography(40);
        CoverPalette palette;
        palette.backgroundColor = QColor(0x30, 0x20, 0x60);
        // The palette is set along with the same artist; its background is the colour the
        // collapsed header must take.
        d.controller->setArtist(d.controller->artistRow(), palette);
        QmlTestView view({1000, 600});
        QVERIFY(loadPageOver(view, QStringLiteral("ArtistInfoPage"), d.controller.get()));
        QQuickItem* pane = view.get(QStringLiteral("artistAbout"));
        QQuickItem* header = view.get(QStringLiteral("artistHeader"));
        QQuickItem* cover = view.get(QStringLiteral("artistCoverBox"));
        QQuickItem* ground = view.get(QStringLiteral("artistHeaderBackground"));
        QQuickItem* biography = view.get(QStringLiteral("artistBiography"));
        QVERIFY(waitUntil([&] { return biography->isVisible(); }));
        const qreal c = qMax(view.get(QStringLiteral("artistInfoPage"))->width() / 5, 200.0);
        // At 1000 wide a fifth is exactly 200, so the lower limit and the share agree here.
        QCOMPARE(c, 200.0);

        // For a scroll position, the header's height and how far it is open. The ratio is (height
        // - 110) / 220: at 165 scrolled the height is 330 - 165 = 165, which gives 0.25 and a
        // cover 50 wide.
        struct Step {
            qreal scrolled;
            qreal height;
            qreal ratio;
        };
        // The last step scrolls beyond the 220 of travel: the header must stay at 110 and not
        // shrink on.
        for (const Step& step : {Step{0, 330, 1}, Step{110, 220, 0.5}, Step{165, 165, 0.25}, Step{220, 110, 0}, Step{400, 110, 0}}) {
            // The header follows through bindings, which are brought up to date within this call,
            // so the checks need no wait.
            pane->setProperty("contentY", step.scrolled);
            const QString at = QStringLiteral("scrolled %1").arg(step.scrolled);
            QVERIFY2(qFuzzyCompare(header->height(), step.height), qPrintable(at));
            // A fuzzy compare is relative and fails against zero, so 1 is added on both sides; the
            // ratio, the cover's width and its opacity all reach 0.
            QVERIFY2(qFuzzyCompare(1 + header->property("ratio").toReal(), 1 + step.ratio), qPrintable(at));
            QVERIFY2(qFuzzyCompare(1 + cover->width(), 1 + c * step.ratio), qPrintable(at));
            QVERIFY2(qFuzzyCompare(1 + cover->opacity(), 1 + step.ratio), qPrintable(at));
            // pinned at the pane's top
            QVERIFY2(qFuzzyCompare(QmlTestView::sceneRect(header).top(), QmlTestView::sceneRect(pane).top()), qPrintable(at));
            const QColor shown = ground->property("color").value<QColor>();
            // The ground is fully transparent as long as any of the cover shows, and takes the
            // palette's colour once the ratio is 0.
            QVERIFY2(step.ratio > 0 ? shown.alpha() == 0 : shown == *palette.backgroundColor, qPrintable(at + u' ' + shown.name()));
        }
        // collapsed, the biography's first lines are under the header
        QVERIFY(QmlTestView::sceneRect(biography).top() < QmlTestView::sceneRect(header).bottom());
        // Overlapping is not enough: the header has to be stacked above the text, or the text
        // would be drawn over it.
        QVERIFY(header->z() > biography->z());
    }

    // The biography reads the same on both forms of the page: selectable, lines 1.6 apart.
    void theBiographyIsSelectableAtALineAndSixTenths_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("desktop") << "ArtistInfoPage";
        QTest::newRow("tv") << "TvArtistInfoPage";
    }
    void theBiographyIsSelectableAtALineAndSixTenths()
    {
        QFETCH(QString, page);
        Detail d;
        // Enough text to wrap, since spacing can be measured only between lines.
        d.detail = withBiography(12);
        QmlTestView view({1280, 720});
        QVERIFY(loadPageOver(view, page, d.controller.get()));
        QQuickItem* biography = view.get(QStringLiteral("artistBiography"));
        QVERIFY(waitUntil([&] { return biography->isVisible(); }));
        QVERIFY(biography->property("selectByMouse").toBool());
        QCOMPARE(biography->property("textFormat").toInt(), int(Qt::PlainText));
        // Allows 1.55 to 1.65, because lines are placed by font metrics that need not give the
        // exact factor.
        QVERIFY2(qAbs(lineSpacingOf(biography) - 1.6) < 0.05, qPrintable(QString::number(lineSpacingOf(biography))));
    }

    // The TV page rates with the remote on the kinds that rate: Left from the first tab reaches
    // the stars, Right moves along them, Select rates (a second Select on a ten-point server
    // takes half the star); Right past the last star goes back to the tabs.
    void theTvPageRatesWithTheRemote_data()
    {
        QTest::addColumn<MusicServerType>("kind");
        QTest::addColumn<int>("rights");
        QTest::addColumn<int>("selects");
        QTest::addColumn<QList<int>>("sent");   // the ratings on the server's scale
        // Two steps right from star 0 reach star 2, the third, which sends 3.
        QTest::newRow("subsonic, third star") << MusicServerType::subsonic << 2 << 1 << QList<int>{3};
        QTest::newRow("navidrome, first star") << MusicServerType::navidrome << 0 << 1 << QList<int>{1};
        // Three steps reach the fourth star: the first Select sends 8, and the second takes half a
        // star off and sends 7.
        QTest::newRow("plex, half of the fourth") << MusicServerType::plex << 3 << 2 << QList<int>{8, 7};
        // An empty list marks a kind without stars, and the test then ends early.
        QTest::newRow("jellyfin has no stars") << MusicServerType::jellyfin << 0 << 0 << QList<int>{};
    }
    void theTvPageRatesWithTheRemote()
    {
        QFETCH(MusicServerType, kind);
        QFETCH(int, rights);
        QFETCH(int, selects);
        QFETCH(QList<int>, sent);
        Detail d(kind);
        QmlTestView view({1280, 720});
        QVERIFY(loadPageOver(view, QStringLiteral("TvArtistInfoPage"), d.controller.get()));
        // Gives an empty name when nothing has focus, so it can be compared at any moment.
        const auto focused = [&] {
            QQuickItem* item = view.view().activeFocusItem();
            return item ? item->objectName() : QString();
        };
        // The first tab gets focus some time after the page has loaded; a key sent earlier would
        // start from nowhere.
        QVERIFY(waitUntil([&] { return focused() == QLatin1String("tvArtistTab_0"); }));
        view.pressKey(Qt::Key_Left);
        // Without stars there is nothing to the left, so focus must stay on the tab.
        if (sent.isEmpty()) {
            QVERIFY(!view.find(QStringLiteral("tvArtistRating"), true));
            QCOMPARE(focused(), QStringLiteral("tvArtistTab_0"));
            return;
        }
        QVERIFY(view.find(QStringLiteral("tvArtistRating"), true));
        QCOMPARE(focused(), QStringLiteral("tvRatingStar_0"));
        for (int i = 0; i < rights; ++i)
            view.pressKey(Qt::Key_Right);
        QCOMPARE(focused(), QStringLiteral("tvRatingStar_%1").arg(rights));
        for (int i = 0; i < selects; ++i) {
            view.pressKey(Qt::Key_Return);
            // A rating sent while another runs is ignored, so the next Select has to wait until
            // the controller is free.
            QVERIFY(waitUntil([&] { return d.ratings.size() == i + 1 && !d.controller->busy(); }));
        }
        QList<std::optional<int>> expected;
        for (int rating : sent)
            expected << rating;
        QCOMPARE(d.ratings, expected);
        // For plex the last value sent is 7, shown as 3.5; the other kinds show the number they
        // sent.
        QCOMPARE(d.controller->ratingStars(), kind == MusicServerType::plex ? sent.last() / 2.0 : double(sent.last()));
        // From star 2 this presses Right three times: to star 3, to star 4, and past the last one
        // back to the tabs.
        for (int i = rights; i < 5; ++i)
            view.pressKey(Qt::Key_Right);
        QCOMPARE(focused(), QStringLiteral("tvArtistTab_0"));
    }

    // A name of any length keeps to the header: the rating and the counts stay inside its 330,
    // a name that fits is selectable whole, a longer one is cut and shown whole on hover.
    void aLongNameKeepsToTheHeader_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("cut");
        QTest::newRow("short") << "Ann Lindqvist" << false;
        // The phrase has 35 characters, so nine of them make 315, cut to 293.
        QTest::newRow("293 characters") << QStringLiteral("The Very Long Name Of An Orchestra ").repeated(9).left(293) << true;
        // No space to break at, so the line must be broken inside the word.
        QTest::newRow("one unbroken word") << QString(120, u'W') << true;
        // Eight characters repeated to 240, again without spaces.
        QTest::newRow("Chinese") << QStringLiteral("非常长的乐队名字").repeated(30) << true;
    }
    void aLongNameKeepsToTheHeader()
    {
        QFETCH(QString, name);
        QFETCH(bool, cut);
        Detail d;
        ArtistRow artist = d.controller->artistRow();
        artist.name = name;
        d.controller->setArtist(artist);
        QmlTestView view({1000, 600});
        QVERIFY(loadPageOver(view, QStringLiteral("ArtistInfoPage"), d.controller.get()));
        QVERIFY(waitUntil([&] { return view.get(QStringLiteral("artistCounts"))->property("text") == "3 Albums | 12 Songs"; }));
        // Lets a frame be drawn, so the rectangles below are those of the finished layout.
        view.waitForFrame();
        const QRectF header = QmlTestView::sceneRect(view.get(QStringLiteral("artistHeader")));
        QCOMPARE(header.height(), 330.0);
        // the cover keeps its room beside the texts
        QVERIFY2(view.get(QStringLiteral("artistCoverBox"))->width() >= 100,
                 qPrintable(QString::number(view.get(QStringLiteral("artistCoverBox"))->width())));
        // Each part must lie wholly inside the header; touching it or standing out below is a
        // failure.
        for (const QString& part : {QStringLiteral("artistRating"), QStringLiteral("artistCounts"), QStringLiteral("artistNameBox")}) {
            const QQuickItem* item = view.find(part, true);
            QVERIFY2(item && header.contains(QmlTestView::sceneRect(item)), qPrintable(part));
        }
        QQuickItem* whole = view.get(QStringLiteral("artistName"));
        QQuickItem* shortened = view.get(QStringLiteral("artistNameCut"));
        QVERIFY(whole && shortened);
        // Two items carry the name and exactly one of them shows: the selectable one if it fits,
        // the shortened one if not.
        QCOMPARE(whole->isVisible(), !cut);
        QCOMPARE(shortened->isVisible(), cut);
        if (!cut) {
            QVERIFY(whole->property("selectByMouse").toBool());
            QCOMPARE(whole->property("text").toString(), name);
            return;
        }
        // A long name may take up to three lines before it is cut.
        QVERIFY(shortened->property("lineCount").toInt() <= 3);
        // onto the name from outside it, as a pointer comes
        QTest::mouseMove(&view.view(), QPoint(2, 2));
        QTest::mouseMove(&view.view(), QmlTestView::sceneRect(shortened).center().toPoint());
        // The tip must hold the full name, not the shortened text it hangs on.
        QVERIFY(waitUntil([&] {
            QQuickItem* tip = view.find(QStringLiteral("artistNameTipText"), true);
            return tip && tip->property("text").toString() == name;
        }));
        // Plain text, so that a name with angle brackets is shown as it is written.
        QCOMPARE(view.get(QStringLiteral("artistNameTipText"))->property("textFormat").toInt(), int(Qt::PlainText));
    }

    void initialsOfSimilarArtists_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");
        // A Chinese name goes under the first letter of its pinyin, here "zhou", and a Latin one
        // under its capital.
        QTest::newRow("Chinese") << QStringLiteral("周杰伦") << QStringLiteral("Z");
        QTest::newRow("Latin") << QStringLiteral("ann") << QStringLiteral("A");
        QTest::newRow("spaces first") << QStringLiteral("  bo") << QStringLiteral("B");
        // The accent is kept when the letter is made a capital, so this is not filed under plain
        // E.
        QTest::newRow("accented") << QStringLiteral("élodie") << QStringLiteral("É");
        // This first character takes two UTF-16 units, and both must come back; one alone would
        // not be a character.
        QTest::newRow("outside the BMP") << QString::fromUtf8("\xF0\x9F\x8E\xB8 band") << QString::fromUtf8("\xF0\x9F\x8E\xB8");
        // An empty name still gets a sign, so the row does not stay blank.
        QTest::newRow("no name") << QString() << QStringLiteral("#");
    }
    void initialsOfSimilarArtists()
    {
        QFETCH(QString, name);
        QFETCH(QString, initial);
        QCOMPARE(ArtistListModel::initialOf(name), initial);
    }

    // The similar tab shows the pinyin initial while a row has no picture.
    void similarArtistsShowTheirInitial()
    {
        Detail d;
        ArtistRow known;
        known.itemId = QStringLiteral("ar1");
        Artist similar;
        similar.itemId = QStringLiteral("ar7");
        similar.name = QStringLiteral("周杰伦");
        // This artist has no picture, so the row must fall back on the initial.
        known.similarArtists = std::vector<Artist>{similar};
        d.detail = known;
        QmlTestView view({1000, 600});
        QVERIFY(loadPageOver(view, QStringLiteral("ArtistInfoPage"), d.controller.get()));
        // Tabs count from 0, so this is the third one, for similar artists.
        view.click(view.get(QStringLiteral("artistTab_2")));
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("similarArtistInitial"), true) != nullptr; }));
        QCOMPARE(view.get(QStringLiteral("similarArtistInitial"))->property("text").toString(), QStringLiteral("Z"));
    }

    void audioStationShowsTwoTabsAndNoRating()
    {
        Detail d(MusicServerType::audioStation);
        QmlTestView view({1000, 600});
        QVERIFY(loadPageOver(view, QStringLiteral("ArtistInfoPage"), d.controller.get()));
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("artistTab_1"), true) != nullptr; }));
        QVERIFY(!view.find(QStringLiteral("artistTab_2"), false));
        QVERIFY(!view.find(QStringLiteral("artistRating"), true));
        // The counts are completed on this kind too, although a tab and the stars are missing.
        QVERIFY(waitUntil([&] { return view.get(QStringLiteral("artistCounts"))->property("text") == "3 Albums | 12 Songs"; }));
    }

    // Pictures of the page and its tabs for a person to look at, in both themes and languages;
    // only when VELORIN_PAGE_SHOTS names a folder.
    void renderPages_data() { PageShots::addRows(); }
    void renderPages()
    {
        // Skips the row instead of failing it, as an ordinary run has no folder for pictures.
        if (PageShots::folder().isEmpty())
            QSKIP("VELORIN_PAGE_SHOTS not set");
        setAppLocale(QLocale(QString::fromLatin1(PageShots::rowLocale())));
        const PageShots shots;
        Detail d;
        ArtistRow known;
        known.itemId = QStringLiteral("ar1");
        known.biography = QStringLiteral("Ann is a singer and songwriter from the north. Her first record came out in 1999 and "
                                         "was followed by four more, each quieter than the last. <a href=\"x\">Read more</a>");
        d.detail = known;
        ArtistRow artist = d.controller->artistRow();
        artist.name = QStringLiteral("Ann Lindqvist");
        artist.rating = 4;
        d.controller->setArtist(artist);
        // the header expanded and collapsed (the biography long enough to scroll), small and large
        QStringList sentences;
        for (int i = 0; i < 30; ++i)
            sentences << QStringLiteral("Ann is a singer and songwriter from the north, 第 %1 句.").arg(i);
        ArtistRow longer = known;
        // The repeated sentence mixes both scripts, so the pictures show how Latin and Chinese
        // text wrap together.
        longer.biography = sentences.join(u' ');
        for (const QSize size : {QSize(1000, 600), QSize(1920, 1080)}) {
            // A fresh controller for each size, so nothing loaded or scrolled for one picture
            // carries over to the next.
            Detail big;
            big.detail = longer;
            big.controller->setArtist(artist);
            QmlTestView view(size);
            QVERIFY(loadPageOver(view, QStringLiteral("ArtistInfoPage"), big.controller.get()));
            view.view().setColor(AppTheme::instance().background());
            QVERIFY(waitUntil([&] { return view.get(QStringLiteral("artistBiography"))->isVisible(); }));
            QTest::qWait(300);
            const QString suffix = QStringLiteral("_%1").arg(size.width());
            QVERIFY(view.savePng(shots.path(QStringLiteral("artist_expanded") + suffix)));
            // More than the 220 of the header's travel, so the picture shows it fully collapsed.
            view.get(QStringLiteral("artistAbout"))->setProperty("contentY", 300);
            QTest::qWait(300);
            QVERIFY(view.savePng(shots.path(QStringLiteral("artist_collapsed") + suffix)));
        }
        // a name far longer than the header, cut and shown whole on hover
        for (const QSize size : {QSize(1000, 600), QSize(1920, 1080)}) {
            // The detail may be set after the artist, because the fake reads it when the page
            // asks.
            Detail named;
            ArtistRow longName = artist;
            longName.name = QStringLiteral("The Very Long Name Of An Orchestra 非常长的乐队名字 ").repeated(8);
            named.controller->setArtist(longName);
            named.detail = longer;
            QmlTestView view(size);
            QVERIFY(loadPageOver(view, QStringLiteral("ArtistInfoPage"), named.controller.get()));
            view.view().setColor(AppTheme::instance().background());
            QVERIFY(waitUntil([&] { return view.get(QStringLiteral("artistBiography"))->isVisible(); }));
            // The pointer starts outside the name and then moves onto it, which is what brings up
            // the tip.
            QTest::mouseMove(&view.view(), QPoint(2, 2));
            QTest::mouseMove(&view.view(), QmlTestView::sceneRect(view.get(QStringLiteral("artistNameCut"))).center().toPoint());
            QVERIFY(waitUntil([&] { return view.find(QStringLiteral("artistNameTipText"), true) != nullptr; }));
            QTest::qWait(300);
            QVERIFY(view.savePng(shots.path(QStringLiteral("artist_long_name_%1").arg(size.width()))));
        }
        // the TV form, its stars focused
        for (const QSize size : {QSize(1280, 720), QSize(1920, 1080)}) {
            Detail tv;
            tv.detail = longer;
            tv.controller->setArtist(artist);
            QmlTestView view(size);
            QVERIFY(loadPageOver(view, QStringLiteral("TvArtistInfoPage"), tv.controller.get()));
            view.view().setColor(QColor(0x10, 0x10, 0x18));
            QVERIFY(waitUntil([&] { return view.view().activeFocusItem()
                                           && view.view().activeFocusItem()->objectName() == QLatin1String("tvArtistTab_0"); }));
            // Left goes from the first tab to star 0 and Right moves on to star 1, which is the
            // one focused in the picture.
            view.pressKey(Qt::Key_Left);
            view.pressKey(Qt::Key_Right);
            QTest::qWait(300);
            QVERIFY(view.savePng(shots.path(QStringLiteral("tv_artist_%1").arg(size.width()))));
        }
        QmlTestView view({1000, 600});
        QVERIFY(loadPageOver(view, QStringLiteral("ArtistInfoPage"), d.controller.get()));
        view.view().setColor(AppTheme::instance().background());
        // Once the fourth album is there, the list is complete and the first of the remaining
        // pictures can be taken.
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("artistAlbum_3"), true) != nullptr; }));
        QTest::qWait(300);
        QVERIFY(view.savePng(shots.path(QStringLiteral("artist_albums"))));
        view.click(view.get(QStringLiteral("artistTab_2")));
        QTest::qWait(300);
        QVERIFY(view.savePng(shots.path(QStringLiteral("artist_similar"))));
        // Taken last, because the open menu lies over the page and would show in any picture that
        // followed.
        view.click(view.get(QStringLiteral("artistMore")));
        QTest::qWait(300);
        QVERIFY(view.savePng(shots.path(QStringLiteral("artist_menu"))));
    }
};

// Supplies main() for this test program; the moc include after it is needed because the test
// class, with its Q_OBJECT, is declared in this source file.
QTEST_MAIN(TestArtistDetail)
#include "tst_artist_detail.moc"
