/*
 * Signs the app in to local fake music servers and runs the library sync against them, then
 * compares the local database with what the fake was set to serve. Generated libraries supply
 * expected counts, ids and names by formula, while an editable library lets a test change the
 * server between two syncs. Control runs the same way in the tests: build fixture and fake, sign
 * in through a model, sync through the shared service, then query the fixture. Sign-in has to come
 * first, because it registers the server the sync works on and may write global settings. Recorded
 * requests and captured log lines show how a result was reached.
 */
#include "generated_library.h"
#include "real_client_fixture.h"

#include "database/row_values.h"
#include "fakes/jellyfin/media_browser_fake.h"
#include "fakes/navidrome/fake_navidrome_server.h"
#include "model/app_localizations.h"
#include "model/pinyin.h"
#include "server/signin/sign_in.h"
#include "server/sync/library_sync.h"
#include "settings/global_settings.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

// QTest columns and QFETCH carry their values through QVariant, so both types need a metatype. The
// macro has to stand at global scope with the full type name, outside the anonymous namespace
// below.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(velorin::test::NavidromeModel)

namespace {

// Shared by the fakes and by credentialsFor, so a default sign-in matches what the fake expects.
const QString kUser = QStringLiteral("ann");
// The space and the ampersand have to be escaped wherever the password travels in a query or form;
// a bare & would end the value after "pa ss". The log checks also search for this exact text.
const QString kPassword = QStringLiteral("pa ss&word");

// The password can be replaced on its own, which is how a test gets a refused login while address
// and user stay right.
SignInArgs credentialsFor(const QString& address, const QString& password = kPassword)
{
    SignInArgs args;
    args.address = address;
    args.username = kUser;
    args.password = password;
    return args;
}

// A Jellyfin or Emby fake that expects the identity of the test configuration.
std::unique_ptr<MediaBrowserFake> mediaBrowserFake(bool emby)
{
    auto fake = std::make_unique<MediaBrowserFake>(emby);
    fake->identity.device = QStringLiteral("pc");
    fake->identity.version = QStringLiteral("1.0.0");
    fake->username = kUser;
    fake->password = kPassword;
    return fake;
}

// Changes the caller's model and returns the same object, so it can stand inside the signIn call.
// Other fields, such as a directMode set before, are kept.
SignInModel& mediaBrowserModel(SignInModel& model, bool emby)
{
    model.serverType = emby ? MusicServerType::emby : MusicServerType::jellyfin;
    return model;
}

// Every row a sync stored, as text: the server's own id (new at each sign-in) and the sync's id
// left out, sorted, so two syncs of the same library compare.
QStringList storedRows(const FirstStartFixture& fixture, const QString& serverId)
{
    // Each row becomes one line, the table name followed by |column=value pairs. With the table
    // name in front, rows of different tables cannot be taken for each other.
    QStringList rows;
    for (const char* table : {"song", "album", "artist", "song_list", "song_list_relation", "folder"}) {
        for (const SqlRow& row : fixture.rows(QStringLiteral("SELECT * FROM ") + QLatin1String(table))) {
            QString text = QLatin1String(table);
            // A null is written as NULL, so a column that is null after one sync and an empty
            // string after the other still makes the rows differ.
            for (auto it = row.constBegin(); it != row.constEnd(); ++it)
                if (it.key() != QLatin1String("sync_id"))
                    text += QLatin1Char('|') + it.key() + QLatin1Char('=')
                        + (it.value().isNull() ? QStringLiteral("NULL") : it.value().toString());
            // Replaces the id anywhere in the line, also where it is only a part of a longer
            // value.
            rows << text.replace(serverId, QStringLiteral("SERVER"));
        }
    }
    // The queries have no ORDER BY, so the database may return rows in any order; sorting makes
    // the comparison independent of it.
    rows.sort();
    return rows;
}

// One text for the failure message of QVERIFY2; it is empty when the fake noted no problem.
QString problemsOf(const MediaBrowserFake& fake) { return fake.problems().join(QLatin1Char('\n')); }

// A Subsonic library a test edits between two starts, served as a server does: the songs by
// number in the server's order, playlists of song numbers, and getIndexes' lastModified, which
// moves with every edit of the songs (not with playlist edits, as on real servers).
struct EditedLibrary {
    GeneratedLibrary shape;  // how each song, album and artist reads
    // The position in this list is the offset search3 pages by, so inserting in the middle moves
    // every later song to another offset.
    QList<int> songs;
    // The map iterates by ascending key, so the served listing and serverPlaylists give the
    // playlists in the same order.
    QMap<int, QList<int>> playlists;
    QMap<int, int> playlistEdits;  // how often each playlist was changed
    // Added to lastModified as milliseconds. A test raises it itself after editing songs; leaving
    // it alone models a server whose lastModified did not move.
    int revision = 0;

    // Gives the self-closed form for the listing, or the form with one entry element per song. The
    // edit count is added to "changed" as seconds: after two edits it reads 2020-01-02T00:00:02Z.
    // An unknown number reads as an empty playlist.
    QByteArray playlistElement(int p, bool withEntries) const
    {
        const QList<int> entries = playlists.value(p);
        QByteArray xml = "<playlist id=\"pl" + QByteArray::number(p) + "\" name=\"List " + QByteArray::number(p)
            + "\" owner=\"ann\" public=\"false\" songCount=\"" + QByteArray::number(entries.size())
            + "\" duration=\"0\" created=\"2020-01-01T00:00:00Z\" changed=\""
            + QDateTime(QDate(2020, 1, 2), QTime(0, 0), Qt::UTC).addSecs(playlistEdits.value(p)).toString(Qt::ISODate).toLatin1()
            + "\"";
        if (!withEntries)
            return xml + "/>";
        xml += ">";
        for (int n : entries)
            xml += generated::songElement(shape, n, "entry");
        return xml + "</playlist>";
    }
    // Albums come in the order of their first song in the list, so an album that already has songs
    // keeps its place when another is appended. An album whose songs are all gone disappears from
    // the result.
    QList<int> albumNumbers() const
    {
        QList<int> albums;
        for (int n : songs)
            if (!albums.contains(shape.albumOf(n)))
                albums << shape.albumOf(n);
        return albums;
    }
};

// Serves `library` on `server`; the scan count as supysonic without its daemon gives it (an
// error) unless `counted`.
void serveEditedLibrary(FakeSubsonicServer& server, std::shared_ptr<EditedLibrary> library, bool counted)
{
    using namespace generated;
    // The handlers hold the shared pointer and build each answer when asked, so an edit made by
    // the test shows in the very next request without serving the library again.
    if (counted)
        server.answer(QStringLiteral("getScanStatus"), [library](const RecordedRequest&) {
            return "<scanStatus scanning=\"false\" count=\"" + QByteArray::number(library->songs.size()) + "\"/>";
        });
    else
        server.fail(QStringLiteral("getScanStatus"), 0, QStringLiteral("Couldn't connect to daemon"));
    // Revision 0 gives 1577836800000 and each raised revision one millisecond more, the only sign
    // of a song edit in this answer.
    server.answer(QStringLiteral("getIndexes"), [library](const RecordedRequest&) {
        return "<indexes lastModified=\"" + QByteArray::number(1577836800000LL + library->revision) + "\" ignoredArticles=\"\"/>";
    });
    // Pages are cut from the current list: with 1299 songs, offset 1000 and count 500 the answer
    // holds positions 1000 to 1298. An offset at or past the end gives an empty result, which
    // tells the client there is no more.
    server.answer(QStringLiteral("search3"), [library](const RecordedRequest& request) {
        const int count = intQuery(request, QStringLiteral("songCount"), 20);
        const int offset = intQuery(request, QStringLiteral("songOffset"), 0);
        QByteArray xml = "<searchResult3>";
        for (int i = offset; i < qMin(int(library->songs.size()), offset + count); ++i)
            xml += songElement(library->shape, library->songs[i]);
        return xml + "</searchResult3>";
    });
    // Builds one album from the songs that belong to it now, so its song count and duration follow
    // every edit: three songs give 645 seconds. The songs themselves are added only for getAlbum.
    // as_const keeps the loop from detaching the shared list.
    const auto albumOf = [library](int a, bool withSongs) {
        QByteArray songs;
        int count = 0;
        for (int n : std::as_const(library->songs))
            if (library->shape.albumOf(n) == a) {
                ++count;
                if (withSongs)
                    songs += songElement(library->shape, n);
            }
        const int artist = library->shape.artistOfAlbum(a);
        const QByteArray head = "<album id=\"al" + QByteArray::number(a) + "\" name=\"" + albumName(library->shape, a)
            + "\" artist=\"" + artistName(library->shape, artist) + "\" artistId=\"ar" + QByteArray::number(artist)
            + "\" songCount=\"" + QByteArray::number(count) + "\" duration=\"" + QByteArray::number(count * 215)
            + "\" year=\"2001\" created=\"2020-01-01T00:00:00Z\"";
        return withSongs ? head + ">" + songs + "</album>" : head + "/>";
    };
    // The album list is computed anew for each page, so pages fit together only while no song is
    // edited between them.
    server.answer(QStringLiteral("getAlbumList2"), [library, albumOf](const RecordedRequest& request) {
        const QList<int> albums = library->albumNumbers();
        const int size = intQuery(request, QStringLiteral("size"), 10);
        const int offset = intQuery(request, QStringLiteral("offset"), 0);
        QByteArray xml = "<albumList2>";
        for (int i = offset; i < qMin(int(albums.size()), offset + size); ++i)
            xml += albumOf(albums[i], false);
        return xml + "</albumList2>";
    });
    // The id the client sends back is turned into the album number it was made from, and the album
    // is then answered with its songs.
    server.answer(QStringLiteral("getAlbum"), [albumOf](const RecordedRequest& request) {
        return albumOf(numberOf(request.query(QStringLiteral("id"))), true);
    });
    // Artists are derived from the albums, and those from the songs, so an artist leaves the
    // answer together with the last of its songs.
    server.answer(QStringLiteral("getArtists"), [library](const RecordedRequest&) {
        QList<int> artists;
        for (int a : library->albumNumbers())
            if (!artists.contains(library->shape.artistOfAlbum(a)))
                artists << library->shape.artistOfAlbum(a);
        QByteArray xml = "<artists ignoredArticles=\"\"><index name=\"A\">";
        for (int r : std::as_const(artists))
            xml += "<artist id=\"ar" + QByteArray::number(r) + "\" name=\"" + artistName(library->shape, r) + "\" albumCount=\"1\"/>";
        return xml + "</index></artists>";
    });
    // The listing gives only name, count and dates; the songs of a playlist need a getPlaylist
    // request each.
    server.answer(QStringLiteral("getPlaylists"), [library](const RecordedRequest&) {
        QByteArray xml = "<playlists>";
        for (auto it = library->playlists.cbegin(); it != library->playlists.cend(); ++it)
            xml += library->playlistElement(it.key(), false);
        return xml + "</playlists>";
    });
    server.answer(QStringLiteral("getPlaylist"), [library](const RecordedRequest& request) {
        return library->playlistElement(numberOf(request.query(QStringLiteral("id"))), true);
    });
}

// The item ids of the stored songs, sorted; of each playlist its name and songs, in order.
QStringList storedSongIds(const FirstStartFixture& fixture)
{
    // Duplicates are kept, so a song stored twice makes the list longer than the server's and
    // fails the comparison.
    QStringList ids;
    for (const SqlRow& row : fixture.rows(QStringLiteral("SELECT item_id FROM song")))
        ids << row.value(QStringLiteral("item_id")).toString();
    ids.sort();
    return ids;
}

// The two arguments are SQL expressions over the playlist row l and the song row s. They have to
// yield the text serverPlaylists builds, so a change of format must be made in both. The stored
// songCount is part of it and is checked along with the entries.
QStringList storedPlaylists(const FirstStartFixture& fixture)
{
    return fixture.playlists(QStringLiteral("l.item_id || '(' || l.songCount || ')'"), QStringLiteral("s.item_id"));
}

// Sorted as text, like the stored ids: "s10" comes before "s2" on both sides, so the lists can be
// compared directly.
QStringList serverSongIds(const EditedLibrary& library)
{
    QStringList ids;
    for (int n : library.songs)
        ids << QStringLiteral("s%1").arg(n);
    ids.sort();
    return ids;
}

// Writes the expected playlists in the stored form: playlist 1 with songs 5, 6 and 7 reads
// "pl1(3): s5,s6,s7". Entries are not sorted, so a wrong order inside a playlist is noticed.
QStringList serverPlaylists(const EditedLibrary& library)
{
    QStringList lists;
    for (auto it = library.playlists.cbegin(); it != library.playlists.cend(); ++it) {
        QStringList entries;
        for (int n : it.value())
            entries << QStringLiteral("s%1").arg(n);
        lists << QStringLiteral("pl%1(%2): ").arg(it.key()).arg(it.value().size()) + entries.join(QLatin1Char(','));
    }
    return lists;
}

} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Each test builds its own fixture, fake and model, so the counts it checks
// come from its own syncs alone.
class TestSyncFromFakes : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row. Messages compared in English, such as the one for a
    // refused permission, would otherwise depend on the language of the machine.
    void init() { setAppLocale(QLocale(QStringLiteral("en"))); }

    void subsonicSignInAndFullSync()
    {
        FirstStartFixture fixture;
        FakeSubsonicServer server(kUser, kPassword, QStringLiteral("Velorin"));
        // As the published API reads: only the empty query finds every song. Ids, covers and
        // names come in the shapes of servers people run.
        server.setStrict(true);
        server.setCharacterReferences(true);
        auto library = std::make_shared<GeneratedLibrary>();
        library->realServerShapes = true;
        library->songs = 1300;
        library->artists = 40;
        serveGeneratedLibrary(server, library);
        SignInModel model;
        model.serverType = MusicServerType::subsonic;
        // Capturing starts before the sign-in, because the first log lines checked below are
        // written by it.
        LogCapture logs;

        runTask(signIn(model, credentialsFor(server.http().baseUrl())));
        QCOMPARE(model.loginState(), LoginState::success);
        QCOMPARE(fixture.config->currentServerId, std::optional<QString>(model.server->id()));
        // Sign-in leaves incremental sync off for this server type, while the Navidrome and
        // Jellyfin or Emby tests below expect it on.
        QVERIFY(!GlobalSettings::instance().dataFetch.incrementalSync);
        QCOMPARE(GlobalSettings::instance().transform.transcodeFormats, AudioFormat::mp3);
        QVERIFY(logs.contains(QStringLiteral("登录成功，正在初始化音乐库")));
        QVERIFY(logs.contains(QStringLiteral("初始化完成")));

        runTask(syncLibrary(librarySyncService()), 60000);
        QVERIFY(!currentCredentials(*fixture.config->servers().front())->legacyAuth);
        // Every song the server counts is stored.
        QCOMPARE(fixture.count("song"), library->songs);
        // Found by its title, so the non-ASCII character must have come through the answer and the
        // database unchanged. Exactly one row also shows that the album was not stored twice.
        const auto albums = runTask(fixture.db->rawQuery(
            QStringLiteral("SELECT item_id, title, cover_art_id FROM album WHERE title = 'Album 7 夏'")));
        QCOMPARE(albums.size(), 1);
        QCOMPARE(albums[0].value(QStringLiteral("item_id")).toString(), QString::fromLatin1(generated::idOf(*library, "al", 7)));
        // The generator builds the cover id with another prefix than the album id, so the cover
        // must come from its own attribute; reusing the album id would fail here.
        QCOMPARE(albums[0].value(QStringLiteral("cover_art_id")).toString(),
                 QString::fromLatin1(generated::idOf(*library, "folder", 7)));
        QCOMPARE(fixture.count("album"), library->albums());
        QCOMPARE(fixture.count("artist"), library->artistCount());
        QCOMPARE(fixture.count("song_list"), library->playlists);
        // Subsonic answers a playlist whole, so its first page is all of it, and one request
        // gives both the playlist and its songs.
        QCOMPARE(fixture.count("song_list_relation"), library->playlists * library->songsPerPlaylist);
        QCOMPARE(server.requests(QStringLiteral("getPlaylist")).size(), library->playlists);
        QVERIFY(fixture.count("folder") > library->artistCount());
        QVERIFY2(server.problems().isEmpty(), qPrintable(server.problems().join("\n")));
        QVERIFY(logs.contains(QStringLiteral("服务器歌曲数量：1300，本地歌曲数量：0")));
        QVERIFY(logs.contains(QStringLiteral("服务器数据同步完成")));

        // Unchanged library: one count, no pages.
        const int searches = server.requests(QStringLiteral("search3")).size();
        runTask(syncLibrary(librarySyncService()), 60000);
        // The recorded requests run on from the first sync, so an unchanged total means the second
        // one sent no search at all.
        QCOMPARE(server.requests(QStringLiteral("search3")).size(), searches);
        QVERIFY(logs.contains(QStringLiteral("服务端歌曲数量少于本地歌曲数量，无需同步")));
    }

    // A server that announces OpenSubsonic is synchronised through JSON pages, into exactly the
    // rows the XML pages give.
    void openSubsonicSyncStoresTheRowsOfTheXmlSync()
    {
        // Rows are kept by whether the server announced OpenSubsonic, since the two passes can be
        // compared only after both have run.
        QHash<bool, QStringList> stored;
        // Each pass has its own database, server and sign-in. The two server ids differ for that
        // reason, and storedRows puts the same word in their place.
        for (const bool open : {false, true}) {
            FirstStartFixture fixture;
            FakeSubsonicServer server(kUser, kPassword, QStringLiteral("Velorin"));
            server.setOpenSubsonic(open);
            server.setStrict(true);
            auto library = std::make_shared<GeneratedLibrary>();
            library->realServerShapes = true;
            library->scrambled = true;
            library->songs = 1300;
            library->artists = 40;
            serveGeneratedLibrary(server, library);
            SignInModel model;
            model.serverType = MusicServerType::subsonic;
            runTask(signIn(model, credentialsFor(server.http().baseUrl())));
            QCOMPARE(model.loginState(), LoginState::success);
            runTask(syncLibrary(librarySyncService()), 60000);

            for (const QString& endpoint : {QStringLiteral("search3"), QStringLiteral("getAlbumList2")}) {
                const QList<RecordedRequest> pages = server.requests(endpoint);
                // With at least two pages, the check of the format also covers a page after the
                // first.
                QVERIFY(pages.size() >= 2);
                // Compares two truth values: when OpenSubsonic is announced every page must ask
                // for JSON, and when it is not, no page may.
                for (const RecordedRequest& page : pages)
                    QCOMPARE(page.query(QStringLiteral("f")) == QLatin1String("json"), open);
            }
            QVERIFY2(server.problems().isEmpty(), qPrintable(server.problems().join("\n")));
            // Read inside the loop, because the fixture ends with the pass.
            stored[open] = storedRows(fixture, model.server->id());
            QCOMPARE(fixture.count("song"), library->songs);
        }
        QCOMPARE(stored[true], stored[false]);
    }

    // Songs dropped, replaced or added in the middle of the server's list, or a playlist edited:
    // the next start brings the mirror back to exactly the server's rows, playlists included,
    // whether the server counts its songs or not and whether incremental sync is on or off.
    void nextStartBringsTheMirrorToTheServersRows_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("counted");
        QTest::addColumn<bool>("incremental");
        // Five changes, counted or not, incremental or not: 20 rows, with names such as "dropped,
        // no count, incremental off".
        for (const char* change : {"dropped", "replaced", "added in the middle", "added to an old album", "playlist edited"})
            for (const bool counted : {true, false})
                for (const bool incremental : {false, true})
                    QTest::addRow("%s, %s, incremental %s", change, counted ? "counted" : "no count", incremental ? "on" : "off")
                        << QString::fromLatin1(change) << counted << incremental;
    }
    void nextStartBringsTheMirrorToTheServersRows()
    {
        QFETCH(QString, change);
        QFETCH(bool, counted);
        QFETCH(bool, incremental);
        FirstStartFixture fixture;
        FakeSubsonicServer server(kUser, kPassword, QStringLiteral("Velorin"));
        server.setStrict(true);
        auto library = std::make_shared<EditedLibrary>();
        library->shape.artists = 20;
        library->shape.songs = 6000;  // the numbers any song may have
        // Song 47 is left out of album 3 for now: the one an old album gains later.
        for (int n = 0; n < 1300; ++n)
            if (n != 47)
                library->songs << n;
        // Playlist 0 holds every seventh song from 0 to 273, playlist 1 from 400 to 673 and
        // playlist 2 from 800 to 1073. None of them contains song 47, so no playlist names a song
        // the server does not have yet.
        for (int p = 0; p < 3; ++p)
            for (int i = 0; i < 40; ++i)
                library->playlists[p] << (p * 400 + i * 7) % 1300;
        serveEditedLibrary(server, library, counted);
        SignInModel model;
        model.serverType = MusicServerType::subsonic;
        runTask(signIn(model, credentialsFor(server.http().baseUrl())));
        QCOMPARE(model.loginState(), LoginState::success);
        // Set after the sign-in, so the row's value holds whatever the sign-in chose.
        GlobalSettings::instance().dataFetch.incrementalSync = incremental;
        runTask(syncLibrary(librarySyncService()), 60000);
        // The first copy must be right before the edit; otherwise the later comparison could not
        // tell a lost update from a bad start.
        QCOMPARE(storedSongIds(fixture), serverSongIds(*library));
        QCOMPARE(storedPlaylists(fixture), serverPlaylists(*library));

        // The edit on the server; a server drops the entries of the songs it drops.
        const auto drop = [&](int from, int count) {
            // The numbers are copied before the removal, because the playlists are filtered by
            // them afterwards. As song 47 is left out, positions 200 to 299 hold songs 201 to 300.
            // Playlist 0 loses the eleven entries 203 to 273 and keeps 29; the other two lose
            // none, so their edit count and "changed" stay as they were.
            const QList<int> gone = library->songs.mid(from, count);
            library->songs.remove(from, count);
            for (auto it = library->playlists.begin(); it != library->playlists.end(); ++it)
                if (it.value().removeIf([&](int n) { return gone.contains(n); }) > 0)
                    ++library->playlistEdits[it.key()];
        };
        // Inserting at a growing position keeps the new songs in ascending order: add(200, 5000,
        // 100) puts 5000 to 5099 at positions 200 to 299.
        const auto add = [&](int at, int first, int count) {
            for (int i = 0; i < count; ++i)
                library->songs.insert(at + i, first + i);
        };
        if (change == QLatin1String("dropped")) {
            drop(200, 100);
        } else if (change == QLatin1String("replaced")) {
            // One hundred songs go and one hundred come, so the total stays 1299 and the song
            // count alone cannot show the change.
            drop(200, 100);
            add(200, 5000, 100);
        } else if (change == QLatin1String("added in the middle")) {
            // Songs from position 650 on move back by 100 and the total becomes 1399. Reading on
            // from the end of the held songs would fetch moved ones and pass over the new ones.
            add(650, 5000, 100);
        } else if (change == QLatin1String("added to an old album")) {
            // The newest album stays the newest.
            library->songs << 47;
        } else {
            // Playlist 1 grows from 40 to 43 entries. The revision is not raised for this change,
            // so only the playlist's own count and "changed" time give it away.
            library->playlists[1] << 5 << 6 << 7;
            ++library->playlistEdits[1];
        }
        if (change != QLatin1String("playlist edited"))
            ++library->revision;

        // The next start.
        runTask(syncLibrary(librarySyncService()), 120000);
        QCOMPARE(storedSongIds(fixture), serverSongIds(*library));
        QCOMPARE(storedPlaylists(fixture), serverPlaylists(*library));
        // The expected number is computed from the edited songs, so an album row that lost its
        // last song and stayed behind would make the count too high.
        QCOMPARE(fixture.count("album"), library->albumNumbers().size());
        QVERIFY2(server.problems().isEmpty(), qPrintable(server.problems().join("\n")));

        // In step now: a further start asks for no song page.
        const int searches = server.requests(QStringLiteral("search3")).size();
        runTask(syncLibrary(librarySyncService()), 60000);
        QCOMPARE(server.requests(QStringLiteral("search3")).size(), searches);
    }

    // A server that keeps its scan time in whole seconds gives the same lastModified for a
    // change made later in the second it answered in: the next start still reads the list, and
    // once the server answers after its last scan's second, the starts settle.
    void aChangeWithinTheSecondOfTheLastAnswerIsSeen()
    {
        FirstStartFixture fixture;
        FakeSubsonicServer server(kUser, kPassword, QStringLiteral("Velorin"));
        auto library = std::make_shared<EditedLibrary>();
        library->shape.artists = 5;
        library->shape.songs = 6000;
        for (int n = 0; n < 300; ++n)
            library->songs << n;
        // Served without a scan count, so the sync has no song total from getScanStatus to go by.
        serveEditedLibrary(server, library, false);
        // The same instant as lastModified at revision 0. The answer date 400 ms later falls in
        // the same second, so a scan later in that second could not be told from this one.
        const QDateTime scanned = QDateTime::fromMSecsSinceEpoch(1577836800000LL, Qt::UTC);
        server.setAnswerDate(scanned.addMSecs(400));
        SignInModel model;
        model.serverType = MusicServerType::subsonic;
        runTask(signIn(model, credentialsFor(server.http().baseUrl())));
        QCOMPARE(model.loginState(), LoginState::success);
        runTask(syncLibrary(librarySyncService()), 60000);
        QCOMPARE(storedSongIds(fixture), serverSongIds(*library));

        // Replaced in the same second: the count and lastModified stay as they were.
        library->songs.remove(100, 50);
        // Positions 100 to 149 now hold songs 5000 to 5049 and the total is again 300. The
        // revision is left alone on purpose, which keeps lastModified the same.
        for (int i = 0; i < 50; ++i)
            library->songs.insert(100 + i, 5000 + i);
        runTask(syncLibrary(librarySyncService()), 60000);
        QCOMPARE(storedSongIds(fixture), serverSongIds(*library));

        // Five seconds after the scan the answer is clearly later than its second. The next sync
        // may still read the list, so the searches are counted only after it, and the sync after
        // that must add none.
        server.setAnswerDate(scanned.addSecs(5));
        runTask(syncLibrary(librarySyncService()), 60000);
        const int searches = server.requests(QStringLiteral("search3")).size();
        runTask(syncLibrary(librarySyncService()), 60000);
        QCOMPARE(server.requests(QStringLiteral("search3")).size(), searches);
        QCOMPARE(storedSongIds(fixture), serverSongIds(*library));
        QVERIFY2(server.problems().isEmpty(), qPrintable(server.problems().join("\n")));
    }

    void subsonicRefusals_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<std::optional<QString>>("message");
        // in the server's words
        QTest::newRow("wrong password (40)") << 40 << std::optional<QString>("refused");
        // Both rows get the text "refused" from the server. For code 40 it is shown as it is, for
        // code 50 the app's own message takes its place.
        QTest::newRow("not allowed (50)") << 50 << std::optional<QString>("Insufficient permissions");
    }
    void subsonicRefusals()
    {
        QFETCH(int, code);
        QFETCH(std::optional<QString>, message);
        FirstStartFixture fixture;
        FakeSubsonicServer server(kUser, kPassword, QStringLiteral("Velorin"));
        // The refusal comes on ping, so the sign-in must end without leaving a server in the
        // configuration.
        server.fail(QStringLiteral("ping"), code, QStringLiteral("refused"));
        SignInModel model;
        model.serverType = MusicServerType::subsonic;
        LogCapture logs;
        runTask(signIn(model, credentialsFor(server.http().baseUrl())));
        QCOMPARE(model.loginState(), LoginState::fail);
        QCOMPARE(model.message(), message);
        QVERIFY(fixture.config->servers().empty());
        QVERIFY(logs.contains(QStringLiteral("登录失败："), true));
        // A line may hold the token parameter of a Subsonic request only in masked form: "&t=***"
        // passes, "&t=ab12" fails.
        for (const QString& line : logs.messages())
            QVERIFY2(!line.contains(QStringLiteral("&t=")) || line.contains(QStringLiteral("t=***")), qPrintable(line));
    }

    void navidromeSignIn_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("accepted") << false;
        QTest::newRow("wrong password") << true;
    }
    void navidromeSignIn()
    {
        QFETCH(bool, refused);
        FirstStartFixture fixture;
        FakeNavidromeServer server(kUser, kPassword);
        server.setLoginRefused(refused);
        SignInModel model;
        model.serverType = MusicServerType::navidrome;
        model.directMode = true;
        // Chosen before the sign-in so that a change would show: the accepted row expects it to be
        // album still, although the model is in direct mode.
        GlobalSettings::instance().personalization.homeSuggestionType = HomeSuggestionType::album;
        runTask(signIn(model, credentialsFor(server.baseUrl())));
        QCOMPARE(model.loginState(), refused ? LoginState::fail : LoginState::success);
        // The expected values are unsigned because QCOMPARE wants both sides to have the same
        // type, and size() is unsigned.
        QCOMPARE(fixture.config->servers().size(), refused ? 0u : 1u);
        if (!refused) {
            QVERIFY(GlobalSettings::instance().dataFetch.incrementalSync);
            QCOMPARE(GlobalSettings::instance().personalization.homeSuggestionType, HomeSuggestionType::album);
            QVERIFY(currentCredentials(*model.server)->navidromeToken);
        }
        QVERIFY2(server.problems().isEmpty(), qPrintable(server.problems().join("\n")));
    }

    // Songs added on a Navidrome server after the first copy arrive with the next sync, whether
    // incremental sync is on (as a Navidrome sign-in leaves it) or off; each album keeps its
    // artist, whether the server names it (0.49) or only its album artist (0.55 and later).
    void navidromeSyncStoresAddedSongs_data()
    {
        QTest::addColumn<NavidromeModel>("shape");
        QTest::addColumn<bool>("incremental");
        for (const auto& [name, shape] : {std::pair{"0.49", NavidromeModel::v0_49}, std::pair{"current", NavidromeModel::current}}) {
            QTest::addRow("%s, incremental on", name) << shape << true;
            QTest::addRow("%s, incremental off", name) << shape << false;
        }
    }
    void navidromeSyncStoresAddedSongs()
    {
        QFETCH(NavidromeModel, shape);
        QFETCH(bool, incremental);
        FirstStartFixture fixture;
        FakeNavidromeServer server(kUser, kPassword);
        server.setModel(shape);
        auto library = std::make_shared<GeneratedLibrary>();
        library->songs = 1300;
        library->artists = 40;
        serveGeneratedLibrary(server, library);
        SignInModel model;
        model.serverType = MusicServerType::navidrome;
        runTask(signIn(model, credentialsFor(server.baseUrl())));
        QCOMPARE(model.loginState(), LoginState::success);
        runTask(syncLibrary(librarySyncService()), 60000);
        QCOMPARE(fixture.count("song"), library->songs);

        // Set after the first copy, so both variants begin from the same stored rows and differ
        // only in how the added songs are fetched.
        GlobalSettings::instance().dataFetch.incrementalSync = incremental;
        // The fake shares this library, so it now serves 1430 songs; the 130 new ones come from
        // the same formulas as the rest.
        library->songs += 130;
        runTask(syncLibrary(librarySyncService()), 60000);
        QCOMPARE(fixture.count("song"), library->songs);
        QCOMPARE(fixture.count("album"), library->albums());
        QStringList wrong;
        // The expected artist is worked out from the album number in the stored id, independently
        // of what the server's answer said. Artist and artist id are stored as lists and must hold
        // exactly one element, and the sort key must belong to that same name.
        for (const SqlRow& row : fixture.rows(QStringLiteral("SELECT item_id, artist, artist_id, artist_alpha FROM album"))) {
            const int album = generated::numberOf(row.value("item_id").toString());
            const int artist = library->artistOfAlbum(album);
            const QString name = QString::fromUtf8(generated::artistName(*library, artist));
            if (fromListText(row.value("artist")) != QStringList{name}
                || fromListText(row.value("artist_id")) != QStringList{QString::fromLatin1(generated::idOf(*library, "ar", artist))}
                || row.value("artist_alpha").toString() != pinyinSortKey(name))
                wrong << row.value("item_id").toString() + QLatin1Char(' ') + row.value("artist").toString();
        }
        // Shows at most the first five wrong albums, so a general failure does not flood the
        // output.
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.mid(0, 5).join(u'\n')));
        QVERIFY2(server.problems().isEmpty(), qPrintable(server.problems().join("\n")));
    }

    void mediaBrowserSignInAndFullSync_data()
    {
        QTest::addColumn<bool>("emby");
        QTest::addColumn<bool>("tokenLost");  // the server drops the token as the second pass starts
        QTest::newRow("jellyfin") << false << false;
        QTest::newRow("emby") << true << false;
        QTest::newRow("jellyfin, token lost") << false << true;
        QTest::newRow("emby, token lost") << true << true;
    }
    void mediaBrowserSignInAndFullSync()
    {
        QFETCH(bool, emby);
        QFETCH(bool, tokenLost);
        const QString kind = emby ? QStringLiteral("emby") : QStringLiteral("jellyfin");
        FirstStartFixture fixture;
        auto fake = mediaBrowserFake(emby);
        // More than two pages of 500 songs, so the sync makes two passes.
        fake->generateLibrary(1234, 130, 25, 4, 3);
        SignInModel model;
        LogCapture logs;
        // The arguments of generateLibrary above are songs, albums, artists, playlists and entries
        // per playlist, and the counts after the sync must match them. Pages start at 0, 500 and
        // 1000.
        runTask(signIn(mediaBrowserModel(model, emby), credentialsFor(fake->baseUrl())));
        QCOMPARE(model.loginState(), LoginState::success);
        QCOMPARE(fixture.config->servers().size(), 1u);
        QCOMPARE(fixture.config->currentServerId, std::optional<QString>(model.server->id()));
        QCOMPARE(currentCredentials(*model.server)->token, fake->currentToken());
        QCOMPARE(currentCredentials(*model.server)->userId, std::optional<QString>(fake->userId));
        QVERIFY(GlobalSettings::instance().dataFetch.incrementalSync);

        // Lets the token expire just once. Without the flag, a repeat of the StartIndex 1000
        // request after a new sign-in would expire the new token as well.
        bool dropped = false;
        const auto dropToken = [&](const RecordedRequest& request) {
            if (tokenLost && !dropped && request.query(QStringLiteral("StartIndex")) == QLatin1String("1000")) {
                dropped = true;
                fake->expireTokens();
            }
        };
        const auto watch = QObject::connect(&fake->http(), &FakeHttpServer::requestReceived, &fake->http(), dropToken);
        runTask(syncLibrary(librarySyncService()), 60000);
        // The handler refers to locals of this test, so the connection lasts only for the sync it
        // is meant for.
        QObject::disconnect(watch);
        QVERIFY2(fake->problems().isEmpty(), qPrintable(problemsOf(*fake)));
        // Makes sure the token really was dropped; otherwise a "token lost" row could pass without
        // having tested anything.
        QCOMPARE(dropped, tokenLost);
        // The signed-in client goes on with its token; only a lost one makes it sign in again.
        QVERIFY2(tokenLost ? fake->signIns() > 1 : fake->signIns() == 1, qPrintable(QString::number(fake->signIns())));
        // After a lost token this has to be the new one, so the renewed sign-in must also have
        // updated the saved credentials.
        QCOMPARE(currentCredentials(*model.server)->token, fake->currentToken());
        QCOMPARE(model.server->selectedSectionKey, std::optional<QString>(fake->sectionId));
        QCOMPARE(fixture.count("song"), 1234);
        QCOMPARE(fixture.count("album"), 130);
        QCOMPARE(fixture.count("artist"), 25);
        QCOMPARE(fixture.count("song_list"), 4);
        // The sync keeps every entry of each playlist (4 of 3 entries).
        QCOMPARE(fixture.count("song_list_relation"), 4 * 3);
        // "/", "/music" and one folder per album, from the songs' paths.
        QCOMPARE(fixture.count("folder"), 130 + 2);
        // Selects rows filed under another server type, section or server; each of the tables
        // below must return none. The table name serves as the failure message.
        const QString wrongScope = QStringLiteral(" WHERE server_type <> '%1' OR section_id <> '%2' OR server_id <> '%3'")
                                       .arg(kind, fake->sectionId, model.server->id());
        for (const char* table : {"song", "album", "artist", "song_list", "folder"})
            QVERIFY2(fixture.rows(QStringLiteral("SELECT _id FROM %1").arg(table) + wrongScope).isEmpty(), table);

        // Song 5: album 5, artist 5, ticks 1,800,000,005 → 181 s, a favourite; song 6 is not.
        const SqlRows songs = fixture.rows(QStringLiteral(
            "SELECT item_id, title, album_id, artist_id, duration, starred, path, folder_id, media_source_id, suffix,"
            " create_time FROM song WHERE item_id IN ('s5', 's6') ORDER BY item_id"));
        QCOMPARE(songs.size(), 2);
        QCOMPARE(songs[0].value("item_id").toString(), QStringLiteral("s5"));
        QCOMPARE(songs[0].value("title").toString(), QStringLiteral("Song 5"));
        QCOMPARE(songs[0].value("album_id").toString(), QStringLiteral("al5"));
        // Artist ids are stored between slashes, so the text for ar5 is not contained in the one
        // for ar55, "/ar55/".
        QCOMPARE(songs[0].value("artist_id").toString(), QStringLiteral("/ar5/"));
        // Ticks are 100 nanoseconds, ten million to the second: 1,800,000,005 are 180.0000005
        // seconds, and the part of a second is rounded up.
        QCOMPARE(songs[0].value("duration").toLongLong(), 181);
        QVERIFY(!songs[0].value("starred").isNull());
        QCOMPARE(songs[0].value("path").toString(), QStringLiteral("/music/Album 5/5.flac"));
        // Only the end is compared, so the test does not fix what the folder id puts before the
        // path.
        QVERIFY(songs[0].value("folder_id").toString().endsWith(QStringLiteral("/music/Album 5")));
        QCOMPARE(songs[0].value("media_source_id").toString(), QStringLiteral("ms5"));
        QCOMPARE(songs[0].value("suffix").toString(), QStringLiteral("flac"));
        const QDateTime created(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
        QCOMPARE(parseDateText(songs[0].value("create_time")), std::optional<QDateTime>(created));
        QVERIFY(songs[1].value("starred").isNull());

        // Album 8: ten songs (8, 138, … 1178), artist 8, a favourite; album 7 is not.
        const SqlRows albums = fixture.rows(QStringLiteral(
            "SELECT item_id, title, artist_id, song_count, year, starred, create_time FROM album"
            " WHERE item_id IN ('al7', 'al8') ORDER BY item_id"));
        QCOMPARE(albums.size(), 2);
        QCOMPARE(albums[1].value("title").toString(), QStringLiteral("Album 8"));
        QCOMPARE(albums[1].value("artist_id").toString(), QStringLiteral("/ar8/"));
        // Songs are dealt to the 130 albums in turn, so the album's songs lie 130 apart; the next
        // one, 1308, would be past the 1234 songs.
        QCOMPARE(albums[1].value("song_count").toInt(), 10);
        QCOMPARE(albums[1].value("year").toInt(), 2008);
        QVERIFY(!albums[1].value("starred").isNull());
        QCOMPARE(parseDateText(albums[1].value("create_time")), std::optional<QDateTime>(created));
        QVERIFY(albums[0].value("starred").isNull());

        const SqlRows artists = fixture.rows(QStringLiteral(
            "SELECT name, biography, starred FROM artist WHERE item_id IN ('ar2', 'ar3') ORDER BY item_id"));
        QCOMPARE(artists.size(), 2);
        QCOMPARE(artists[1].value("name").toString(), QStringLiteral("Artist 3"));
        QCOMPARE(artists[1].value("biography").toString(), QStringLiteral("About artist 3"));
        QVERIFY(!artists[1].value("starred").isNull());
        QVERIFY(artists[0].value("starred").isNull());

        // Playlist 2 starts at song 8, each of its 3 entries stored with its entry id for removal.
        const SqlRows lists = fixture.rows(QStringLiteral(
            "SELECT l.name, l.songCount, l.owner, s.item_id AS first_song, r.remove_id FROM song_list l"
            " JOIN song_list_relation r ON r.song_list_id = l._id JOIN song s ON s._id = r.song_id"
            " WHERE l.item_id = 'p2' ORDER BY r.list_index"));
        // The inner joins drop an entry whose song is not stored, so three rows mean that each
        // entry found its song.
        QCOMPARE(lists.size(), 3);
        QCOMPARE(lists[0].value("name").toString(), QStringLiteral("Playlist 2"));
        QCOMPARE(lists[0].value("songCount").toInt(), 3);
        QCOMPARE(lists[0].value("owner").toString(), kUser);
        QCOMPARE(lists[0].value("first_song").toString(), QStringLiteral("s8"));
        QCOMPARE(lists[0].value("remove_id").toString(), QStringLiteral("e1"));

        // Songs added: an unforced sync resumes after the pages already held (StartIndex 1000 on).
        fake->generateLibrary(1600, 130, 25, 4, 3);
        // Forgets the requests of the first sync, which began at StartIndex 0 and would fail the
        // check below.
        fake->http().clearRequests();
        runTask(syncLibrary(librarySyncService()), 60000);
        QVERIFY2(fake->problems().isEmpty(), qPrintable(problemsOf(*fake)));
        QCOMPARE(fixture.count("song"), 1600);
        // The page from 1000 on was held only in part, 234 of 500 songs, and is read again. Those
        // songs must replace their rows instead of being added a second time.
        QCOMPARE(fixture.rows(QStringLiteral("SELECT item_id FROM song GROUP BY item_id HAVING count(*) > 1")).size(), 0);
        // Looks only at full song pages; a query with another limit may start at 0. A page request
        // without StartIndex reads as 0 and fails as well.
        for (const RecordedRequest& request : fake->http().requests())
            if (request.query(QStringLiteral("IncludeItemTypes")) == QLatin1String("Audio")
                && request.query(QStringLiteral("Limit")) == QLatin1String("500"))
                QVERIFY2(request.query(QStringLiteral("StartIndex")).toInt() >= 1000, request.target.constData());

        // The library shrinks; a forced sync leaves exactly the new one, without duplicates.
        fake->generateLibrary(1000, 100, 20, 2, 3);
        // The last argument forces the sync, which has to remove rows the server no longer has as
        // well as store the ones it sends.
        runTask(syncLibrary(librarySyncService(), nullptr, true), 60000);
        QVERIFY2(fake->problems().isEmpty(), qPrintable(problemsOf(*fake)));
        QCOMPARE(fixture.count("song"), 1000);
        QCOMPARE(fixture.count("album"), 100);
        QCOMPARE(fixture.count("artist"), 20);
        QCOMPARE(fixture.count("song_list"), 2);
        // The entries of the two playlists the server dropped go with them (2 of 3 entries stay).
        QCOMPARE(fixture.count("song_list_relation"), 2 * 3);
        QCOMPARE(fixture.count("folder"), 100 + 2);
        // Both ids come from the larger libraries synced before, so they show that old rows are
        // gone, where the counts alone show only how many are left.
        QVERIFY(fixture.rows(QStringLiteral("SELECT _id FROM song WHERE item_id = 's1001'")).isEmpty());
        QVERIFY(fixture.rows(QStringLiteral("SELECT _id FROM album WHERE item_id = 'al101'")).isEmpty());

        // Unforced with nothing new: only the status and the playlist listing are asked for.
        fake->http().clearRequests();
        runTask(syncLibrary(librarySyncService()), 60000);
        // A request passes if it has limit 1, names no item type, or asks for playlists. A page of
        // songs, with type Audio and limit 500, meets none of these.
        for (const RecordedRequest& request : fake->http().requests())
            QVERIFY2(request.query(QStringLiteral("Limit")) == QLatin1String("1")
                         || request.query(QStringLiteral("IncludeItemTypes")).isEmpty()
                         || request.query(QStringLiteral("IncludeItemTypes")) == QLatin1String("Playlist"),
                     request.target.constData());
        QCOMPARE(fixture.count("song"), 1000);
        QVERIFY2(fake->problems().isEmpty(), qPrintable(problemsOf(*fake)));

        // Neither a token (the fake hands out "tok<n>") nor the password reaches the log.
        static const QRegularExpression token(QStringLiteral("tok\\d"));
        // Confirms that the capture holds the messages of a finished sync, so the search for
        // secrets below does not pass on an empty log.
        QVERIFY(logs.contains(QStringLiteral("服务器数据同步完成")));
        for (const QString& line : logs.messages())
            QVERIFY2(!line.contains(token) && !line.contains(kPassword), qPrintable(line));
    }

    void mediaBrowserSignIn_data()
    {
        QTest::addColumn<bool>("emby");
        QTest::addColumn<bool>("refused");
        QTest::newRow("jellyfin, wrong password") << false << true;
        QTest::newRow("emby, wrong password") << true << true;
        QTest::newRow("jellyfin, direct mode") << false << false;
        QTest::newRow("emby, direct mode") << true << false;
    }
    void mediaBrowserSignIn()
    {
        QFETCH(bool, emby);
        QFETCH(bool, refused);
        FirstStartFixture fixture;
        auto fake = mediaBrowserFake(emby);
        fake->generateLibrary(30, 3, 2, 1);
        SignInModel model;
        model.directMode = true;
        // Set to album first, so that the change an Emby sign-in makes can be told from a setting
        // that was left alone.
        GlobalSettings::instance().personalization.homeSuggestionType = HomeSuggestionType::album;
        LogCapture logs;
        const QString password = refused ? QStringLiteral("wrong") : kPassword;
        runTask(signIn(mediaBrowserModel(model, emby), credentialsFor(fake->baseUrl(), password)));
        QVERIFY2(fake->problems().isEmpty(), qPrintable(problemsOf(*fake)));
        if (refused) {
            QCOMPARE(model.loginState(), LoginState::fail);
            QVERIFY(fixture.config->servers().empty());
            QCOMPARE(fixture.config->currentServerId, std::optional<QString>());
            // The counter stays at 0 after a refused login, so signIns counts accepted ones only.
            QCOMPARE(fake->signIns(), 0);
            for (const QString& line : logs.messages())
                QVERIFY2(!line.contains(password), qPrintable(line));
            // The rest of the test needs a signed-in server, which a refused row does not have.
            return;
        }
        QCOMPARE(model.loginState(), LoginState::success);
        QCOMPARE(fixture.config->servers().size(), 1u);
        // An Emby server in direct mode opens on songs; Jellyfin leaves the choice alone.
        QCOMPARE(GlobalSettings::instance().personalization.homeSuggestionType,
                 emby ? HomeSuggestionType::song : HomeSuggestionType::album);

        // Direct mode copies nothing: the status alone is refreshed.
        runTask(syncLibrary(librarySyncService()), 60000);
        QVERIFY2(fake->problems().isEmpty(), qPrintable(problemsOf(*fake)));
        QVERIFY(logs.contains(QStringLiteral("服务器状态同步完成")));
        QCOMPARE(fixture.count("song"), 0);
        // QVERIFY leaves the test on failure, so the next line reads the scan status only when it
        // is there.
        QVERIFY(model.server->info && model.server->info->scanStatus);
        // The model learns the server's 30 songs from the status although not one of them is
        // stored.
        QCOMPARE(model.server->info->scanStatus->count, std::optional<qint64>(30));
    }
};

// Runs with a QCoreApplication, which gives the network and the tasks their event loop without
// needing a display. The .moc include after it is needed because the Q_OBJECT class is defined in
// this source file.
QTEST_GUILESS_MAIN(TestSyncFromFakes)
#include "tst_sync_from_fakes.moc"
