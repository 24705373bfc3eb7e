// The song details page: its texts, the custom song page link, the lyric it saves, refresh,
// the entries' actions and the page over its real QML.

#include "base/app_events.h"
#include "model/app_localizations.h"
#include "pages/song_info/song_info_controller.h"
#include "pages/song_info/song_info_texts.h"
#include "player/queue/library_item_changed_event.h"

#include "app/theme/app_theme.h"
#include "pages_server_setup/page_shots.h"
#include "support/page_under_test.h"
#include "support/qml_test_view.h"
#include "support/queue_songs.h"
#include "support/run_task.h"
#include "support/stub_music_service.h"

#include <QUrlQuery>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// The song the fixture answers with unless a test changes it. The tests trace its values through
// to the page's texts. It sets no track gain, last play time or local row here, and the tests
// expect the first two to read "0.0 db" and "Unknown" and the download location to be left out.
SongRow fullSong()
{
    // 245 is the length in seconds: 4 * 60 + 5, shown as "04:05".
    SongRow s = songRow("s1", 245);
    s.title = QStringLiteral("Night Drive");
    s.album = QStringLiteral("Roads");
    s.albumId = QStringLiteral("al9");
    s.artists = QStringList{"Alpha", "Beta"};
    s.year = 2003;
    s.discNumber = 1;
    s.track = 7;
    s.size = 2 * 1024 * 1024;
    s.suffix = QStringLiteral("flac");
    s.bitRate = 900;
    s.playCount = 12;
    s.path = QStringLiteral("/data/music/Night Drive.flac");
    s.createTime = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5));
    s.lyric = QStringLiteral("[00:01.00]la");
    s.albumGain = -6.5;
    s.trackPeak = 0.98;
    return s;
}

// Stands in for everything the controller reaches outside itself: the fields above `errors` mostly
// feed it, the lists record what it did. The callbacks from env() capture `this` and the
// environment points at `bus`, so a fixture must stay where it is and outlive its controller; the
// tests declare it first for that reason. Most fields are read when a callback runs and can change
// between two calls, but `kind` is used up by env().
struct Fixture {
    MusicServerType kind = MusicServerType::subsonic;
    std::shared_ptr<ServerConfig> config;
    std::shared_ptr<MusicService> server;
    bool withServer = true;
    std::optional<SongRow> answer = fullSong();
    QList<LyricsInfo> candidates;
    QList<LocalSongRow> saved;
    QList<CoverRequest> covers;
    QStringList errors;
    QStringList copied;
    QStringList artists;
    QStringList pushed;
    QStringList links;
    bool tv = false;
    QList<bool> overlay;
    int detailCalls = 0;
    CustomApiSettings api;
    EventBus bus;

    // Builds the server from `kind` and hands out the callbacks. A later change of `kind` has no
    // effect on the server already made.
    SongInfoEnvironment env()
    {
        // The config comes first because the stub service is built from *config.
        config = unreachableServer(kind);
        server = std::make_shared<StubMusicService>(kind, *config, nullptr);
        SongInfoEnvironment e;
        e.currentServer = [this] { return withServer ? server : nullptr; };
        e.songDetail = [this](std::shared_ptr<MusicService>, QString) -> QCoro::Task<std::optional<SongRow>> {
            ++detailCalls;
            co_return std::optional<SongRow>(answer);   // a copy: co_return would move the member away
        };
        // Copies the list for the reason given above, so a second search finds the same
        // candidates.
        e.searchLyrics = [this](SongRow) -> QCoro::Task<QList<LyricsInfo>> { co_return QList<LyricsInfo>(candidates); };
        e.saveLocalSong = [this](LocalSongRow row) -> QCoro::Task<> {
            saved << row;
            co_return;
        };
        e.networkUsable = [] { return true; };
        e.loadingOverlay = [this](bool shown) { overlay << shown; };
        e.showError = [this](const QString& text) { errors << text; };
        e.refreshCover = [this](CoverRequest request) -> QCoro::Task<> {
            covers << request;
            co_return;
        };
        e.customApi = [this] { return api; };
        e.copy = [this](const QString& text) { copied << text; };
        e.openArtist = [this](const QString& id) { artists << id; };
        e.push = [this](const QString& location) { pushed << location; };
        e.openLink = [this](const QString& address) { links << address; };
        e.tvLayout = [this] { return tv; };
        e.bus = &bus;
        return e;
    }
};

// The value of an entry by its key, and whether it is there.
QVariantMap entryOf(const SongInfoController& c, const QString& key)
{
    // Entries are searched across the sections in order, and the first with the key wins. A
    // missing key gives an empty map, which valueOf() turns into nullopt.
    for (const QVariant& s : c.sections())
        for (const QVariant& e : s.toMap().value("entries").toList())
            if (e.toMap().value("key").toString() == key)
                return e.toMap();
    return {};
}

// Tells an entry that is absent from one whose text is empty: without a song "title" is there with
// "", while "downloadLocation" of an uncached song gives nullopt. Tests that write *valueOf(...)
// rely on the entry being there.
std::optional<QString> valueOf(const SongInfoController& c, const QString& key)
{
    const QVariantMap e = entryOf(c, key);
    return e.isEmpty() ? std::nullopt : std::optional(e.value("value").toString());
}

// Titles in the order of the sections, so comparing the whole list checks the order too.
QStringList sectionTitles(const SongInfoController& c)
{
    QStringList out;
    for (const QVariant& s : c.sections())
        out << s.toMap().value("title").toString();
    return out;
}

} // namespace

// Most tests follow one path: adjust the fixture, build the controller from env(), set the song
// id, run the load to its end with runTask(), then compare the controller's entries and the
// fixture's records. The last two put the real QML page over the same controller.
class TestSongInfo : public QObject {
    Q_OBJECT

private slots:
    // Qt Test forgets these patterns after each test function, so they are set again before every
    // one. A warning whose text contains "qml" then fails the test that raised it.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("qml"))); }
    // Runs after a failed test as well, so the Chinese or picture locale of one test does not
    // reach the next.
    void cleanup() { setAppLocale(QLocale(QLocale::English)); }

    void durationsAreMinutesAndSeconds_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("245") << qint64(245) << "04:05";
        // Minutes do not roll over into hours: 3725 = 62 * 60 + 5 gives "62:05", not "1:02:05".
        QTest::newRow("3725") << qint64(3725) << "62:05";
        QTest::newRow("0") << qint64(0) << "00:00";
        QTest::newRow("59") << qint64(59) << "00:59";
    }
    void durationsAreMinutesAndSeconds()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(formatMinutesSeconds(seconds), text);
    }

    // One decimal is the least shown, not the most: -3 gains a ".0", while 0.987654 keeps all its
    // digits.
    void gainsKeepOneDecimal_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("whole") << -3.0 << "-3.0";
        QTest::newRow("half") << -6.5 << "-6.5";
        QTest::newRow("shortest") << 0.987654 << "0.987654";
    }
    void gainsKeepOneDecimal()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(formatGainValue(value), text);
    }

    // A rule is "from,to": the text before the comma is replaced in the path by the text after it.
    // `linkPath` is the path expected in the link once decoded, and `otherQuery` the value of the
    // address's own "lang" item, empty where it has none.
    void theCustomSongPageLink_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("linkPath");
        QTest::addColumn<QString>("otherQuery");
        QTest::newRow("replaced") << "http://127.0.0.1:8000/song" << "/data,/share" << "/data/a/b.flac" << "/share/a/b.flac" << "";
        // Only the leading /data becomes /share; the second one, a folder of the same name, stays.
        QTest::newRow("first occurrence only") << "http://127.0.0.1:8000/song" << "/data,/share" << "/data/data/b.flac"
                                               << "/share/data/b.flac" << "";
        // Read as a regular expression, "a.c" would match "abc" first and give /m/X/a.c. As plain
        // text it matches only the file name, giving /m/abc/X.
        QTest::newRow("plain text, not a pattern") << "http://127.0.0.1:8000/song" << "a.c,X" << "/m/abc/a.c" << "/m/abc/X" << "";
        // Unescaped, "&" would end the query item, "#" would start the fragment, and "+" and "%"
        // could be read as encodings. The path must come back whole.
        QTest::newRow("no rule") << "http://127.0.0.1:8000/song" << "" << "/m/R&B #1 + 100%.mp3" << "/m/R&B #1 + 100%.mp3" << "";
        QTest::newRow("the address's query stays") << "http://127.0.0.1:8000/song?lang=en" << "" << "/m/a.mp3" << "/m/a.mp3" << "en";
    }
    void theCustomSongPageLink()
    {
        QFETCH(QString, address);
        QFETCH(QString, rule);
        QFETCH(QString, path);
        QFETCH(QString, linkPath);
        QFETCH(QString, otherQuery);
        CustomApiSettings settings;
        settings.songDetailUrl = address;
        // Rows without a rule leave the setting at its default.
        if (!rule.isEmpty())
            settings.songDetailPathRegex = rule;
        const QUrl link(customSongPageLink(settings, path));
        QVERIFY(link.isValid());
        const QUrlQuery query(link);
        QCOMPARE(query.queryItemValue("target", QUrl::FullyDecoded), QStringLiteral("detail"));
        // Full decoding is needed to compare with the plain path: the default form keeps a literal
        // percent sign as "%25".
        QCOMPARE(query.queryItemValue("path", QUrl::FullyDecoded), linkPath);
        // An absent item reads as an empty string, so this also holds for the rows without "lang".
        QCOMPARE(query.queryItemValue("lang", QUrl::FullyDecoded), otherQuery);
        QCOMPARE(link.path(), QStringLiteral("/song"));
    }

    // The song page is offered only when the settings have an address and the loaded song has a
    // path; either one missing withdraws it.
    void infoNeedsAnAddressAndAPath_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("hasPath");
        QTest::addColumn<bool>("offered");
        QTest::newRow("both") << "http://127.0.0.1:8000/song" << true << true;
        QTest::newRow("no path") << "http://127.0.0.1:8000/song" << false << false;
        QTest::newRow("no address") << "" << true << false;
    }
    void infoNeedsAnAddressAndAPath()
    {
        QFETCH(QString, address);
        QFETCH(bool, hasPath);
        QFETCH(bool, offered);
        Fixture f;
        if (!address.isEmpty())
            f.api.songDetailUrl = address;
        // Cleared before the load, since the controller gets its song from this answer.
        if (!hasPath)
            f.answer->path.reset();
        SongInfoController c(f.env());
        c.setSongId("s1");
        runTask(c.loadSongInfo());
        QCOMPARE(c.hasCustomSongPage(), offered);
        // Called even when the page is not offered: the call itself must open nothing then,
        // whatever the buttons show.
        c.openCustomSongPage();
        QCOMPARE(f.links.size(), offered ? 1 : 0);
    }

    // The command bar holds Refresh, and Info with a song page; the TV layout shows none.
    void commandsFollowTheLayout_data()
    {
        QTest::addColumn<bool>("tv");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("commands");
        QTest::newRow("desktop with a song page") << false << "http://127.0.0.1:8000/song" << QStringList{"refresh", "info"};
        QTest::newRow("desktop without one") << false << "" << QStringList{"refresh"};
        QTest::newRow("tv with a song page") << true << "http://127.0.0.1:8000/song" << QStringList{};
        QTest::newRow("tv without one") << true << "" << QStringList{};
    }
    void commandsFollowTheLayout()
    {
        QFETCH(bool, tv);
        QFETCH(QString, address);
        QFETCH(QStringList, commands);
        Fixture f;
        f.tv = tv;
        f.api.songDetailUrl = address;
        SongInfoController c(f.env());
        c.setSongId("s1");
        runTask(c.loadSongInfo());
        QStringList keys;
        for (const QVariant& command : c.commands())
            keys << command.toMap().value("key").toString();
        QCOMPARE(keys, commands);
    }

    void entriesShowTheSong()
    {
        // The expected texts are translated ones, so the locale is fixed before the entries are
        // read.
        setAppLocale(QLocale(QLocale::English));
        Fixture f;
        SongInfoController c(f.env());
        c.setSongId("s1");
        runTask(c.loadSongInfo());
        QCOMPARE(*valueOf(c, "title"), QStringLiteral("Night Drive"));
        // Several artists are joined with "/". No album artists are set here, and the song's two
        // artists appear.
        QCOMPARE(*valueOf(c, "albumArtist"), QStringLiteral("Alpha/Beta"));
        QCOMPARE(*valueOf(c, "lyrics"), QStringLiteral("View Lyrics"));
        QCOMPARE(*valueOf(c, "duration"), QStringLiteral("04:05"));
        QCOMPARE(*valueOf(c, "size"), QStringLiteral("2.00 MB"));
        QCOMPARE(*valueOf(c, "bitRate"), QStringLiteral("900 kbps"));
        QCOMPARE(*valueOf(c, "lastPlayTime"), QStringLiteral("Unknown"));
        QCOMPARE(*valueOf(c, "createTime"), QStringLiteral("2024-01-02 03:04:05"));
        // Without a local row the entry is left out, not shown empty.
        QVERIFY(!valueOf(c, "downloadLocation"));
        QCOMPARE(sectionTitles(c), (QStringList{"Basic", "Extended"}));
    }

    // With no current server the load ends without asking for the song, yet the entries are still
    // built, each with its own fallback. The Chinese locale shows that the words among them are
    // translated while "0 B" and "0 kbps" are not.
    void fallbacksWithoutASong()
    {
        setAppLocale(QLocale(QLocale::Chinese));
        Fixture f;
        f.withServer = false;
        SongInfoController c(f.env());
        c.setSongId("s1");
        runTask(c.loadSongInfo());
        QVERIFY(!c.hasSong());
        QCOMPARE(f.detailCalls, 0);
        QCOMPARE(*valueOf(c, "title"), QString());
        QCOMPARE(*valueOf(c, "lyrics"), QStringLiteral("无数据"));
        QCOMPARE(*valueOf(c, "year"), QStringLiteral("未知"));
        QCOMPARE(*valueOf(c, "discNumber"), QStringLiteral("无数据"));
        QCOMPARE(*valueOf(c, "size"), QStringLiteral("0 B"));
        QCOMPARE(*valueOf(c, "duration"), QStringLiteral("00:00"));
        QCOMPARE(*valueOf(c, "bitRate"), QStringLiteral("0 kbps"));
        // Choosing entries must be harmless while there is no song: no artist opens and no empty
        // title is copied.
        c.chooseEntry("albumArtist");
        c.chooseEntry("title");
        QVERIFY(f.artists.isEmpty() && f.copied.isEmpty());
    }

    // Units step by 1024, so 2 * 1024 * 1024 bytes give "2.00 MB". Zero is a case of its own,
    // written "0 B" without decimals, unlike 512, which reads "512.00 B".
    void sizesWithTwoDecimals_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("512") << qint64(512) << "512.00 B";
        QTest::newRow("2 MiB") << qint64(2 * 1024 * 1024) << "2.00 MB";
        QTest::newRow("0") << qint64(0) << "0 B";
    }
    void sizesWithTwoDecimals()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        Fixture f;
        f.answer->size = bytes;
        SongInfoController c(f.env());
        c.setSongId("s1");
        runTask(c.loadSongInfo());
        QCOMPARE(*valueOf(c, "size"), text);
    }

    // Every row uses the same song with the same gains, so whether the section shows depends on
    // the server kind alone.
    void replayGainByServerKind_data()
    {
        QTest::addColumn<MusicServerType>("kind");
        QTest::addColumn<bool>("shown");
        QTest::newRow("subsonic") << MusicServerType::subsonic << false;
        QTest::newRow("jellyfin") << MusicServerType::jellyfin << false;
        QTest::newRow("emby") << MusicServerType::emby << false;
        QTest::newRow("navidrome") << MusicServerType::navidrome << true;
        QTest::newRow("audio station") << MusicServerType::audioStation << true;
        QTest::newRow("plex") << MusicServerType::plex << true;
    }
    void replayGainByServerKind()
    {
        QFETCH(MusicServerType, kind);
        QFETCH(bool, shown);
        Fixture f;
        // Must precede env(), which builds the config and the service from it.
        f.kind = kind;
        SongInfoController c(f.env());
        c.setSongId("s1");
        runTask(c.loadSongInfo());
        QCOMPARE(sectionTitles(c).contains("Replay Gain"), shown);
        if (shown) {
            QCOMPARE(*valueOf(c, "albumGain"), QStringLiteral("-6.5 db"));
            // The song has no track gain, so the entry falls back to zero instead of vanishing.
            // The peak below carries no "db" unit.
            QCOMPARE(*valueOf(c, "trackGain"), QStringLiteral("0.0 db"));
            QCOMPARE(*valueOf(c, "trackPeak"), QStringLiteral("0.98"));
        }
    }

    // A local row with a cached file path adds the "downloadLocation" entry, which
    // entriesShowTheSong() finds absent without one.
    void aCachedSongShowsWhereItLies()
    {
        Fixture f;
        LocalSongRow local;
        local.id = f.answer->rowKey;
        local.cachedFilePath = QStringLiteral("/home/ann/Music/Night Drive.flac");
        f.answer->local = local;
        SongInfoController c(f.env());
        c.setSongId("s1");
        runTask(c.loadSongInfo());
        QCOMPARE(valueOf(c, "downloadLocation"), std::optional<QString>(QStringLiteral("/home/ann/Music/Night Drive.flac")));
    }

    // A song without lyric gets the first candidate saved; no usable candidate saves nothing.
    void aFoundLyricIsSaved_data()
    {
        QTest::addColumn<QStringList>("lyrics");
        QTest::addColumn<bool>("saved");
        QTest::newRow("found") << QStringList{"[00:01.00]found", "[00:01.00]second"} << true;
        // Only the first candidate counts: when its text is empty the second is not tried,
        // although it has one.
        QTest::newRow("first has no text") << QStringList{"", "[00:01.00]second"} << false;
        QTest::newRow("none") << QStringList{} << false;
    }
    void aFoundLyricIsSaved()
    {
        QFETCH(QStringList, lyrics);
        QFETCH(bool, saved);
        setAppLocale(QLocale(QLocale::English));
        Fixture f;
        // fullSong() has a lyric, with which the entry would read "View Lyrics" whatever the
        // search found.
        f.answer->lyric.reset();
        for (const QString& text : lyrics)
            f.candidates << LyricsInfo{QStringLiteral("t"), QStringLiteral("a"), QStringLiteral("id"), QStringLiteral("x"), text};
        SongInfoController c(f.env());
        c.setSongId("s1");
        runTask(c.loadSongInfo());
        QCOMPARE(f.saved.size(), saved ? 1 : 0);
        QCOMPARE(*valueOf(c, "lyrics"), saved ? QStringLiteral("View Lyrics") : QStringLiteral("No Data"));
        // "No Data" leads nowhere, so it shows no arrow
        QCOMPARE(entryOf(c, "lyrics").value("navigates").toBool(), saved);
        if (saved) {
            // The row to save is keyed by the song's rowKey, while the lyrics page below is opened
            // with the id given to setSongId().
            QCOMPARE(f.saved.first().id, f.answer->rowKey);
            QCOMPARE(*f.saved.first().savedLyrics, QStringLiteral("[00:01.00]found"));
        }
        c.chooseEntry("lyrics");
        QCOMPARE(f.pushed, saved ? QStringList{"/lyrics_info?id=s1"} : QStringList{});
    }

    // Title is copied, album pushes a song list, and "albumArtist" and "artist" together open one
    // artist page, called with the song's id.
    void entriesOpenWhatTheyName()
    {
        setAppLocale(QLocale(QLocale::English));
        Fixture f;
        // With no year the album's subtitle falls back to 1970, as compared below.
        f.answer->year.reset();
        SongInfoController c(f.env());
        c.setSongId("s1");
        runTask(c.loadSongInfo());
        c.chooseEntry("title");
        c.chooseEntry("album");
        c.chooseEntry("albumArtist");
        c.chooseEntry("artist");
        QCOMPARE(f.copied, QStringList{"Night Drive"});
        QCOMPARE(f.artists, QStringList{"s1"});
        QCOMPARE(f.pushed.size(), 1);
        const QUrl album(f.pushed.first());
        QCOMPARE(album.path(), QStringLiteral("/songs"));
        const QUrlQuery q(album);
        QCOMPARE(q.queryItemValue("type"), QStringLiteral("album"));
        QCOMPARE(q.queryItemValue("pageTitle"), QStringLiteral("Roads"));
        QCOMPARE(q.queryItemValue("pageSubTitle", QUrl::FullyDecoded), QStringLiteral("year: 1970"));
        QCOMPARE(q.queryItemValue("id"), QStringLiteral("al9"));
        QCOMPARE(q.queryItemValue("isSmartPlaylist"), QStringLiteral("false"));
    }

    // The song is loaded once, then disappears from the server before the refresh. The exact
    // overlay list shows two things: the refresh hides the overlay again although it failed, and
    // the plain load before it never touched the overlay.
    void refreshOfAMissingSongSaysSo()
    {
        setAppLocale(QLocale(QLocale::English));
        Fixture f;
        SongInfoController c(f.env());
        c.setSongId("s1");
        runTask(c.loadSongInfo());
        f.answer.reset();
        runTask(c.refreshSongInfo());
        QCOMPARE(f.errors, QStringList{"Not Found"});
        QCOMPARE(f.overlay, (QList<bool>{true, false}));
        QVERIFY(c.hasSong());   // the shown song stays
        QVERIFY(f.covers.isEmpty());
    }

    void refreshReloadsTheCoverAndTellsTheLists()
    {
        Fixture f;
        // One album artist beside two song artists: the "Alpha" expected in the cover request
        // cannot be the joined "Alpha/Beta".
        f.answer->albumArtists = QStringList{"Alpha"};
        f.answer->coverArtId = QStringLiteral("cv1");
        QList<LibraryItemChangedEvent> changed;
        // The handler writes to `changed`, which is declared first so that it outlives the
        // subscription.
        const Subscription watch = f.bus.on<LibraryItemChangedEvent>(nullptr, [&changed](const LibraryItemChangedEvent& e) { changed << e; });
        SongInfoController c(f.env());
        c.setSongId("s1");
        runTask(c.refreshSongInfo());
        // Two requests for the detail are expected from setting the id and one refresh, with no
        // load called by the test.
        QCOMPARE(f.detailCalls, 2);
        QCOMPARE(f.covers.size(), 1);
        QCOMPARE(c.song()->albumId, QStringLiteral("al9"));
        // The cover is asked for as the album's, under the album id "al9", not under the song's
        // id.
        QCOMPARE(f.covers.first().type, CoverType::album);
        QCOMPARE(f.covers.first().id, QStringLiteral("al9"));
        QCOMPARE(f.covers.first().coverArtId, QStringLiteral("cv1"));
        QCOMPARE(f.covers.first().artist, QStringLiteral("Alpha"));
        // The event is waited for, so the test does not depend on it being delivered before the
        // refresh returns.
        QVERIFY(waitUntil([&] { return changed.size() == 1; }));
        QCOMPARE(changed.first().song->id, QStringLiteral("s1"));
    }

    void thePageShowsTheEntries()
    {
        setAppLocale(QLocale(QLocale::English));
        Fixture f;
        // Navidrome is a kind that shows Replay Gain; the wait below looks for an entry of that
        // section and would time out with the default kind.
        f.kind = MusicServerType::navidrome;
        f.api.songDetailUrl = QStringLiteral("http://127.0.0.1:8000/song");
        SongInfoController c(f.env());
        c.setSongId("s1");
        // Declared after the controller, so the page is destroyed before the object it is bound
        // to.
        QmlTestView view({900, 700});
        QVERIFY(loadPageOver(view, QStringLiteral("SongInfoPage"), &c));
        // The test runs no load itself, so the entries may come some time after the page.
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("songInfo_trackPeak")) != nullptr; }));
        QCOMPARE(view.get("pageTitle")->property("text").toString(), QStringLiteral("Song Details"));
        QCOMPARE(view.get("songInfo_titleValue")->property("text").toString(), QStringLiteral("Night Drive"));
        QCOMPARE(view.get("songInfo_durationValue")->property("text").toString(), QStringLiteral("04:05"));
        QVERIFY(view.find(QStringLiteral("songInfoRefresh"), true));
        QVERIFY(view.find(QStringLiteral("songInfoLink"), true));
        // Clicks go through the QML to the controller and end in the fixture's records, which
        // proves the whole path.
        view.click(view.get("songInfoLink"));
        QCOMPARE(f.links.size(), 1);
        view.click(view.get("songInfo_title"));
        QCOMPARE(f.copied, QStringList{"Night Drive"});
    }

    // One run of pictures() per row; the row also decides the locale used there.
    void pictures_data() { PageShots::addRows(); }
    void pictures()
    {
        // Pictures are made only on request; without a folder each row is skipped, not failed.
        if (PageShots::folder().isEmpty())
            QSKIP("VELORIN_PAGE_SHOTS not set");
        const PageShots shots;
        setAppLocale(QLocale(QString::fromLatin1(PageShots::rowLocale())));
        Fixture f;
        f.kind = MusicServerType::navidrome;
        f.api.songDetailUrl = QStringLiteral("http://127.0.0.1:8000/song");
        // Far longer than the default path, so the pictures show how the page lays out a long
        // value.
        f.answer->path = QStringLiteral("/data/music/Alpha/Roads (Deluxe Edition, Remastered 2019)/Disc 1/07 Night Drive.flac");
        LocalSongRow local;
        local.id = f.answer->rowKey;
        local.cachedFilePath = QStringLiteral("/home/ann/Music/Alpha - Night Drive.flac");
        f.answer->local = local;
        SongInfoController c(f.env());
        c.setSongId("s1");
        // Both heights share one controller, each with a new view. On the second pass hasSong()
        // already holds and its wait ends at once, leaving the fixed pause below as the time the
        // new page gets to draw.
        for (const int height : {700, 1400}) {
            QmlTestView view({1000, height});
            QVERIFY(loadPageOver(view, QStringLiteral("SongInfoPage"), &c));
            QVERIFY(waitUntil([&] { return c.hasSong(); }));
            QTest::qWait(500);
            QVERIFY(view.savePng(shots.path(QStringLiteral("song_info_%1").arg(height))));
        }
    }
};

// Provides main() with the application object. The include after it brings in the meta-object
// code, needed because a Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestSongInfo)
#include "tst_song_info.moc"
