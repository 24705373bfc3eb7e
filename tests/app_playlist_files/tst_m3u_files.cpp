// The m3u reader, the writer, the matching against the stored songs, and the import and export
// runs with the dialogs and the server replaced.

#include "app/playlist_files/interrupted_import.h"
#include "app/playlist_files/m3u_import_record.h"
#include "app/playlist_files/m3u_playlist.h"
#include "app/playlist_files/m3u_song_match.h"
#include "app/playlist_files/m3u_writer.h"
#include "app/playlist_files/playlist_additions.h"
#include "app/playlist_files/playlist_file_actions.h"
#include "base/network_state.h"
#include "components/toast/toast_center.h"
#include "database/song_store.h"
#include "model/app_localizations.h"
#include "server/config/server_config.h"

#include "support/database_fixture.h"
#include "support/run_task.h"
#include "support/shown_messages.h"
#include "support/stub_music_service.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

using Entries = QList<M3uEntry>;

// Artist and path default to nullopt, not to an empty string, and the two compare as different. So
// entry("T2") expects an entry whose artist and path are absent, while a missing title is simply
// an empty string.
M3uEntry entry(const QString& title, std::optional<QString> artist = std::nullopt,
               std::optional<QString> path = std::nullopt)
{
    return M3uEntry{title, std::move(artist), std::move(path)};
}

// The default server id equals the id init() gives the configuration, so a row built without one
// is visible to the imports. A test that needs a song out of reach passes another id, as "e1" does
// with "S2".
SongRow songRow(const QString& itemId, const QString& title, QStringList artists, qint64 seconds,
                std::optional<QString> path, const QString& serverId = QStringLiteral("S1"),
                const QString& album = QStringLiteral("Album"))
{
    Song song = fixtureSong(itemId, QStringLiteral("subsonic"), serverId);
    song.title = title;
    song.album = album;
    song.artists = artists;
    // One id per artist, so that the two lists have the same length. The ids are all alike, so no
    // test here can tell artists apart by id.
    song.artistIds = QStringList(artists.size(), QStringLiteral("1"));
    song.duration = seconds;
    song.path = std::move(path);
    return SongRow::fromServer(song);
}

QStringList numberedIds(const QString& prefix, int n)
{
    QStringList ids;
    for (int i = 0; i < n; ++i)
        ids << prefix + QString::number(i);
    return ids;
}

// Reads the message in the list's last row, or gives an empty string when there are no
// notifications, so that a comparison fails instead of reading row -1.
QString lastNotification()
{
    NotificationList* list = ToastCenter::instance().notifications();
    if (list->count() == 0)
        return {};
    return list->data(list->index(list->count() - 1), NotificationList::MessageRole).toString();
}

// A server that records the playlist calls the import makes, and the import's record in the
// profile as each call found it.
class PlaylistServer : public StubMusicService {
public:
    using StubMusicService::StubMusicService;
    QStringList createdNames;
    // Holds refused calls too, because updatePlaylist() appends here before it looks at
    // acceptUpdates. What the playlists really took is in added().
    QList<QPair<QString, PlaylistUpdate>> updates;
    // One element per updatePlaylist() call; nullopt means that no record could be read when the
    // call arrived.
    QList<std::optional<M3uImportRecord>> recordsSeen;
    // When false, updatePlaylist() returns false and leaves both the lengths and the added songs
    // as they were, like a server that refused the whole call.
    bool acceptUpdates = true;
    QHash<QString, qint64> lengths;   // the playlists there are, with their lengths
    // A check that reaches the server comes while the import adds (Reconnect, the network back).
    bool checkedWhileAdding = false;

    // Registers the new playlist with length 0, so that a getPlaylist() which follows finds it.
    // The id is the same for each call, which is enough for tests that create at most one
    // playlist.
    QCoro::Task<std::optional<QString>> createPlaylist(QString name) override
    {
        createdNames << name;
        lengths.insert(QStringLiteral("new-pl"), 0);
        co_return QStringLiteral("new-pl");
    }
    QCoro::Task<std::optional<Playlist>> getPlaylist(QString id) override
    {
        // An id missing from lengths is a playlist that is gone. Tests model a deleted playlist by
        // not inserting it.
        if (!lengths.contains(id))
            co_return std::nullopt;
        Playlist playlist;
        playlist.itemId = id;
        // The name is derived from the id so that a test can predict it: "pl-9" gives "Playlist
        // pl-9", which the export and import test expects to find in the record.
        playlist.name = QStringLiteral("Playlist ") + id;
        playlist.songCount = lengths.value(id);
        co_return playlist;
    }
    QCoro::Task<bool> updatePlaylist(QString id, PlaylistUpdate update) override
    {
        // Read before anything else happens, so that it shows what a crash during this very call
        // would leave behind for the next start.
        recordsSeen.append(co_await readM3uImportRecord());
        // The flag is cleared before the nested check is awaited. If that check wrongly took the
        // running import for an interrupted one and added songs itself, it would come back into
        // this method, and a flag still set would start yet another check.
        if (std::exchange(checkedWhileAdding, false))
            co_await finishInterruptedM3uImport();
        updates.append({id, update});
        if (acceptUpdates) {
            // Keeping the length in step with the accepted songs matters because the length is
            // what tells a later check how far an import got.
            lengths[id] += update.songIdsToAdd.size();
            m_added += update.songIdsToAdd;
        }
        co_return acceptUpdates;
    }
    // What the playlists took, in order.
    QStringList added() const { return m_added; }

private:
    QStringList m_added;
};

} // namespace

// Qt Test runs init() before and cleanup() after each test function and each row of its data, so
// the server, the database fixture and the hooks are built anew every time. A test sets the
// members, runs an import, an export or a check through runTask(), then compares what the fake
// server, the hooks and the toasts recorded. The hooks read the members when they are called, so a
// test may change them at any point after init().
class TestM3uFiles : public QObject {
    Q_OBJECT

    std::shared_ptr<ServerConfig> m_config;
    std::shared_ptr<PlaylistServer> m_server;
    std::unique_ptr<DatabaseFixture> m_db;
    // Lives as long as the test object, so files written by one row are still there for the next.
    // writeFile() truncates for that reason.
    QTemporaryDir m_dir;
    // What the replaced open dialog returns; empty stands for a dialog closed without a choice.
    QString m_pickedFile;
    QString m_savePath;
    // Set by the replaced save dialog and not cleared in init(), so it is meaningful only after an
    // export in the same test.
    QString m_proposedName;
    // Filled by both sync hooks: the id handed to syncPlaylists, or a fixed sentence for the
    // variant that waits. Its size therefore counts syncs of either kind.
    QStringList m_syncIds;
    // Messages given through tellInterruptedImport. They are kept apart from the toasts, which
    // ShownMessages collects, so that a test can check by which way the person was told.
    QStringList m_told;
    bool m_usable = true;

    // Takes bytes and opens the file without text mode, so line endings, a byte order mark and
    // invalid UTF-8 reach the reader exactly as the test wrote them.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
        return path;
    }

    // Saves one row after the other and waits for each, so the songs go in in the order of the
    // list. The expectations of matchingCases() that rest on the stored order use this.
    void store(const QList<SongRow>& songs)
    {
        for (const SongRow& song : songs)
            runTask(song.save());
    }

private slots:
    void init()
    {
        m_db = std::make_unique<DatabaseFixture>();
        auto credentials = std::make_shared<ServerCredentials>();
        credentials->username = QStringLiteral("ann");
        ServerConfig::Options options;
        // Has to equal the default server id of songRow(). With any other id the imports would
        // look among another server's songs and find none.
        options.id = QStringLiteral("S1");   // the stored songs' server
        m_config = ServerConfig::create(MusicServerType::subsonic, {HostInfo{QStringLiteral("http://127.0.0.1:9/"), true}},
                                        {credentials}, options);
        m_server = std::make_shared<PlaylistServer>(MusicServerType::subsonic, *m_config, nullptr);
        m_pickedFile.clear();
        m_savePath.clear();
        m_syncIds.clear();
        m_told.clear();
        m_usable = true;
        // The environment is held by reference and outlives a single test, so each init() replaces
        // the hooks, and the state from an earlier row cannot leak in through them.
        PlaylistFileEnvironment& env = playlistFileEnvironment();
        // Looks up m_server at the time of the call, which gives the server made for the current
        // row.
        env.server = [this] { return std::static_pointer_cast<MusicService>(m_server); };
        env.networkUsable = [this] { return m_usable; };
        env.pickOpenFile = [this](const QString&) { return m_pickedFile; };
        env.pickSaveFile = [this](const QString&, const QString& proposed) {
            m_proposedName = proposed;
            return m_savePath;
        };
        // The co_return is what makes this lambda a coroutine, although it awaits nothing. The
        // closure stays stored in the environment, so the captured pointer remains valid while the
        // task runs.
        env.syncPlaylists = [this](QString id, std::shared_ptr<MusicService>) -> QCoro::Task<> {
            m_syncIds << id;
            co_return;
        };
        // Records a fixed text that cannot be mistaken for a sync id, so a look at m_syncIds shows
        // which of the two hooks ran.
        env.syncPlaylistsAfterRunningSyncs = [this](std::shared_ptr<MusicService>) -> QCoro::Task<> {
            m_syncIds << QStringLiteral("after the running ones");
            co_return;
        };
        env.tellInterruptedImport = [this](const QString& message) { m_told << message; };
        // Some rows switch to Chinese, and most expected messages are English literals, so the
        // locale has to be put back before each row.
        setAppLocale(QLocale(QStringLiteral("en")));
    }

    // A loading box still shown at this point fails the test that has just run. This covers all
    // tests, also those that do not look at the box themselves.
    void cleanup()
    {
        m_server.reset();
        m_db.reset();
        QVERIFY(!ToastCenter::instance().loadingShown());
    }

    // Each row gives the raw bytes, the list name expected (nullopt when there is no #PLAYLIST
    // line) and the entries in file order.
    void readerCases_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<Entries>("entries");
        const std::optional<QString> none;
        const std::optional<QString> road = QStringLiteral("Road");
        QTest::newRow("the Road example")
            << QByteArray("#EXTM3U\n#PLAYLIST:Road\n#EXTINF:215,Alpha/Beta - Night Drive\n/m/a.flac") << road
            << Entries{entry("Night Drive", QStringLiteral("Alpha/Beta"), QStringLiteral("/m/a.flac"))};
        QTest::newRow("CRLF, BOM and a final newline")
            << QByteArray("\xEF\xBB\xBF#EXTM3U\r\n#PLAYLIST:Road\r\n#EXTINF:215,Alpha/Beta - Night Drive\r\n/m/a.flac\r\n") << road
            << Entries{entry("Night Drive", QStringLiteral("Alpha/Beta"), QStringLiteral("/m/a.flac"))};
        // Only the text after the comma counts and it is not trimmed: the expected title is "
        // Plain Title" with its blank.
        QTest::newRow("no dash: the whole text, leading blank kept")
            << QByteArray("#EXTINF:10, Plain Title\n/x.mp3") << none << Entries{entry(" Plain Title", none, QStringLiteral("/x.mp3"))};
        // The text is split at the dashes and the first two parts are used, so "C" is dropped and
        // does not become part of the title.
        QTest::newRow("two dashes: artist A, title B")
            << QByteArray("#EXTINF:10,A - B - C") << none << Entries{entry("B", QStringLiteral("A"))};
        // The text ends at the next comma. "Earth" is all that remains, and the dash behind the
        // comma no longer separates an artist.
        QTest::newRow("a comma cuts the entry text")
            << QByteArray("#EXTINF:10,Earth, Wind - Fire") << none << Entries{entry("Earth")};
        // An #EXTINF line describes just the next path. "/m/3.mp3" follows a path that has already
        // used up "One", so it becomes an entry with an empty title, as does the stream address
        // after it.
        QTest::newRow("bare paths among #EXTINF entries are entries of their own")
            << QByteArray("#EXTINF:1,Ann - Two\n/m/2.mp3\n#EXTINF:1,One\n/b/1.mp3\n/m/3.mp3\nhttp://radio.test/live\n") << none
            << Entries{entry("Two", QStringLiteral("Ann"), QStringLiteral("/m/2.mp3")), entry("One", none, QStringLiteral("/b/1.mp3")),
                       entry({}, none, QStringLiteral("/m/3.mp3")), entry({}, none, QStringLiteral("http://radio.test/live"))};
        // A second #EXTINF closes the first one, and the end of the file closes the last, so an
        // entry without a path is kept and can still be matched by its title.
        QTest::newRow("#EXTINF lines without paths")
            << QByteArray("#EXTM3U\n#EXTINF:1,A - T1\n#EXTINF:2,T2\n") << none
            << Entries{entry("T1", QStringLiteral("A")), entry("T2")};
        QTest::newRow("the last #PLAYLIST wins; comments and blanks are skipped")
            << QByteArray("#PLAYLIST:One\n# a comment\n\n   \n#EXTALB:x\n#PLAYLIST:Two\n#EXTINF:1,T\n/p") << std::optional<QString>(QStringLiteral("Two"))
            << Entries{entry("T", none, QStringLiteral("/p"))};
        // Blanks around a path are removed but those inside it stay: "  /m/b c.mp3  " is read as
        // "/m/b c.mp3".
        QTest::newRow("bare paths, one entry each, last line unterminated")
            << QByteArray("/m/a.flac\r\n# skipped\r\n  /m/b c.mp3  \r\n/m/c.ogg") << none
            << Entries{entry({}, none, QStringLiteral("/m/a.flac")), entry({}, none, QStringLiteral("/m/b c.mp3")),
                       entry({}, none, QStringLiteral("/m/c.ogg"))};
        QTest::newRow("#EXTINF without a comma still takes its path")
            << QByteArray("#EXTINF:215\n/m/a.flac") << none << Entries{entry({}, none, QStringLiteral("/m/a.flac"))};
        // The content decides the format, not the extension. The number ties Title1 to File1;
        // File2 has no title and gets an empty one, and the length, count and version lines make
        // no entries.
        QTest::newRow("a PLS body saved as .m3u")
            << QByteArray("[playlist]\r\nFile1=/m/a.flac\r\nTitle1=Night Drive\r\nLength1=215\r\nFile2=/m/b.mp3\r\nNumberOfEntries=2\r\nVersion=2\r\n")
            << none << Entries{entry("Night Drive", none, QStringLiteral("/m/a.flac")), entry({}, none, QStringLiteral("/m/b.mp3"))};
        QTest::newRow("Chinese text") << QByteArray("#PLAYLIST:夜路\n#EXTINF:1,周杰伦 - 晴天\n/音乐/晴天.flac")
                                      << std::optional<QString>(QStringLiteral("夜路"))
                                      << Entries{entry(QStringLiteral("晴天"), QStringLiteral("周杰伦"), QStringLiteral("/音乐/晴天.flac"))};
        // An empty file is a valid list with no entries. It must not give nullopt, which stands
        // for bytes that cannot be read as UTF-8.
        QTest::newRow("empty file") << QByteArray() << none << Entries{};
    }

    void readerCases()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(std::optional<QString>, name);
        QFETCH(Entries, entries);
        const std::optional<M3uPlaylist> read = readM3uText(bytes);
        // Guards the dereferences below, since a refused file gives an empty optional.
        QVERIFY(read);
        QCOMPARE(read->name, name);
        QCOMPARE(read->entries, entries);
    }

    void readerRefusesBytesThatAreNotUtf8()
    {
        // 0xE9 begins a three-byte sequence in UTF-8, but a line break follows it. One such byte
        // makes the reader refuse the whole file, although the path line itself is plain ASCII.
        QVERIFY(!readM3uText(QByteArray("#EXTINF:1,Caf\xE9\n/a.mp3")));
    }

    void writerWritesTheExactText()
    {
        const QList<SongRow> songs{songRow("1", QStringLiteral("Night Drive"), {"Alpha", "Beta"}, 215, QStringLiteral("/m/a.flac"))};
        QCOMPARE(m3uText(QStringLiteral("Road"), songs),
                 QStringLiteral("#EXTM3U\n#PLAYLIST:Road\n#EXTINF:215,Alpha/Beta - Night Drive\n/m/a.flac"));
        // Without artists the separator is still written, which gives ", - T", and a song without
        // a path has no path line at all, not an empty one.
        const QList<SongRow> bare{songRow("2", QStringLiteral("T"), {}, 215, std::nullopt)};
        QCOMPARE(m3uText(QStringLiteral("R"), bare), QStringLiteral("#EXTM3U\n#PLAYLIST:R\n#EXTINF:215, - T"));

        const QString path = m_dir.filePath(QStringLiteral("road.m3u8"));
        // 4096 bytes are far more than the new text, so anything left of the old content would
        // show in the comparison below.
        writeFile(QStringLiteral("road.m3u8"), QByteArray(4096, 'x'));   // truncated, not appended to
        QVERIFY(writeM3uFile(QStringLiteral("Road"), path, songs));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("#EXTM3U\n#PLAYLIST:Road\n#EXTINF:215,Alpha/Beta - Night Drive\n/m/a.flac"));
        // The writer does not create missing folders; it reports the failure through its return
        // value.
        QVERIFY(!writeM3uFile(QStringLiteral("Road"), m_dir.filePath(QStringLiteral("missing/dir/x.m3u8")), songs));
    }

    // Which stored song an entry takes. Two albums share their titles, and the wrong album's
    // songs come first in the section's order; an entry's exact path names its song, and among
    // songs of its title the artist and the folders of its path decide.
    void matchingCases_data()
    {
        QTest::addColumn<M3uEntry>("entry");
        QTest::addColumn<QString>("taken");   // empty: none
        const std::optional<QString> none;
        const auto ann = std::optional<QString>(QStringLiteral("Ann"));
        const QString harbor = QStringLiteral("Ann/Harbor Lights/01 Tide.mp3");
        // "a1" has the same title and artist and was stored earlier, so only the path can lead to
        // "b1".
        QTest::newRow("exact path over an earlier song of the title") << entry("Tide", ann, harbor) << "b1";
        // The path belongs to "Tide" while the entry says "Gulls". The path wins, so the result is
        // "b1" and not "b2".
        QTest::newRow("exact path over its own title") << entry("Gulls", ann, harbor) << "b1";
        QTest::newRow("bare path") << entry({}, none, QStringLiteral("Bo/Live/Tide.mp3")) << "c1";
        QTest::newRow("no hint: the section's order") << entry("Tide", ann) << "a1";
        // The path as a whole is not stored and its extension differs too. Its folder "Harbor
        // Lights" equals the album of "b1", which lifts that song over the earlier "a1".
        QTest::newRow("another machine's path: the album folder")
            << entry("Tide", ann, QStringLiteral("/home/me/Music/Ann/Harbor Lights/01 Tide.flac")) << "b1";
        // Needs three things at once: backslashes have to count as separators, the folder has to
        // compare without regard to case, and the album folder may stand above another folder,
        // here "CD1".
        QTest::newRow("album folder in another case, under a disc folder")
            << entry("Tide", ann, QStringLiteral("D:\\Music\\harbor lights\\CD1\\01.flac")) << "b1";
        QTest::newRow("artist folder, no #EXTINF artist") << entry("Tide", none, QStringLiteral("/x/Bo/Misc/Tide.mp3")) << "c1";
        // The folders point to "b1", but the artist is a condition and the folders only rank the
        // songs that meet it. "c1" is the only "Tide" by Bo.
        QTest::newRow("the #EXTINF artist rules the folders out")
            << entry("Tide", QStringLiteral("Bo"), QStringLiteral("/x/Ann/Harbor Lights/01.flac")) << "c1";
        QTest::newRow("a path of no stored song falls back to the title")
            << entry("Gulls", ann, QStringLiteral("/elsewhere/Harbor Lights/Gulls.mp3")) << "b2";
        QTest::newRow("artists as they are stored") << entry("Night Drive", QStringLiteral("Alpha/Beta")) << "d1";
        // Both "d1" and "d2" have Beta among their artists, so the stored order decides for "d1".
        QTest::newRow("one artist of several") << entry("Night Drive", QStringLiteral("Beta")) << "d1";
        QTest::newRow("letters A-Z in either case") << entry("Night Drive", QStringLiteral("alpha/BETA")) << "d1";
        // No stored song has Gamma directly followed by Alpha. Artists must stand next to each
        // other in the stored order, so the result is none, not the nearest song.
        QTest::newRow("a run out of order") << entry("Night Drive", QStringLiteral("Gamma/Alpha")) << "";
        // With '_' matching any one character, "Alpha_Beta" would fit the joined artists of "d1".
        // The "Alpha_Bet" of "d3" is a near miss that must not be taken either.
        QTest::newRow("'_' is no wildcard") << entry("Night Drive", QStringLiteral("Alpha_Beta")) << "";
        QTest::newRow("'%' is no wildcard") << entry("Night Drive", QStringLiteral("%")) << "";
        QTest::newRow("the title compares exactly") << entry("night drive") << "";
        // "e1" has exactly this path but belongs to server "S2", and the matching is asked for
        // "S1".
        QTest::newRow("another server's path") << entry({}, none, QStringLiteral("/s2/only.flac")) << "";
        QTest::newRow("no title, no path") << entry({}) << "";
    }

    void matchingCases()
    {
        // Within this function the fetched value hides the helper function entry(), so the helper
        // cannot be called here.
        QFETCH(M3uEntry, entry);
        QFETCH(QString, taken);
        const QString ann = QStringLiteral("Ann");
        // The order of the rows is part of the test: "a1" and "a2" come before "b1" and "b2" so
        // that the wrong album would win without a hint. "d1" and "d2" hold Alpha and Beta in
        // opposite order.
        store({songRow("a1", QStringLiteral("Tide"), {ann}, 1, QStringLiteral("Ann/Midnight Ferry/01 Tide.mp3"), "S1", "Midnight Ferry"),
               songRow("a2", QStringLiteral("Gulls"), {ann}, 1, QStringLiteral("Ann/Midnight Ferry/02 Gulls.mp3"), "S1", "Midnight Ferry"),
               songRow("b1", QStringLiteral("Tide"), {ann}, 1, QStringLiteral("Ann/Harbor Lights/01 Tide.mp3"), "S1", "Harbor Lights"),
               songRow("b2", QStringLiteral("Gulls"), {ann}, 1, QStringLiteral("Ann/Harbor Lights/02 Gulls.mp3"), "S1", "Harbor Lights"),
               songRow("c1", QStringLiteral("Tide"), {"Bo"}, 1, QStringLiteral("Bo/Live/Tide.mp3"), "S1", "Live"),
               songRow("d1", QStringLiteral("Night Drive"), {"Alpha", "Beta", "Gamma"}, 1, QStringLiteral("/lib/x.flac")),
               songRow("d2", QStringLiteral("Night Drive"), {"Beta", "Alpha"}, 1, QStringLiteral("/lib/y.flac")),
               songRow("d3", QStringLiteral("Night Drive"), {"Alpha_Bet"}, 1, QStringLiteral("/lib/z.flac")),
               songRow("e1", QStringLiteral("Only"), {ann}, 1, QStringLiteral("/s2/only.flac"), "S2")});
        // The result has one place for each entry, with nullopt where nothing matched, so one
        // entry in gives a list of one.
        const QList<std::optional<QString>> matched
            = runTask(matchM3uEntries(QStringLiteral("S1"), QStringLiteral("default"), {entry}));
        QCOMPARE(matched, (QList<std::optional<QString>>{taken.isEmpty() ? std::nullopt : std::optional<QString>(taken)}));
    }

    void exportedPlaylistImportsAsTheSameSongs()
    {
        // Two songs share the title "Night Drive" and song "1" occurs twice. The import has to
        // tell the first two apart and must not drop the repetition.
        const QList<SongRow> songs{songRow("1", QStringLiteral("Night Drive"), {"Alpha", "Beta"}, 215, QStringLiteral("/m/a.flac")),
                                   songRow("2", QStringLiteral("Night Drive"), {"Gamma"}, 190, QStringLiteral("/m/b.flac")),
                                   songRow("3", QStringLiteral("Dawn"), {"Alpha"}, 100, QStringLiteral("/m/c.flac")),
                                   songRow("1", QStringLiteral("Night Drive"), {"Alpha", "Beta"}, 215, QStringLiteral("/m/a.flac"))};
        store(songs);
        m_savePath = m_dir.filePath(QStringLiteral("Road"));   // the user dropped the extension
        QVERIFY(runTask(exportM3uPlaylist(QStringLiteral("Road"), songs)));
        QCOMPARE(m_proposedName, QStringLiteral("Road.m3u8"));
        QVERIFY(QFile::exists(m_savePath + QStringLiteral(".m3u8")));
        QCOMPARE(lastNotification(), QStringLiteral("Export Success"));

        m_pickedFile = m_savePath + QStringLiteral(".m3u8");
        // The playlist already holds 3 songs, and this length from before the import is what the
        // record is expected to contain.
        m_server->lengths.insert(QStringLiteral("pl-9"), 3);
        // Lets a check for interrupted imports run in the middle of the adding. If it acted on the
        // live record, songs would be added twice or a message would appear in m_told.
        m_server->checkedWhileAdding = true;
        QVERIFY(runTask(importM3uPlaylist(QStringLiteral("pl-9"))));
        QVERIFY(m_server->createdNames.isEmpty());
        QCOMPARE(m_server->updates.size(), 1);
        QCOMPARE(m_server->updates[0].first, QStringLiteral("pl-9"));
        QCOMPARE(m_server->updates[0].second.songIdsToAdd, (QStringList{"1", "2", "3", "1"}));
        // the running import's record is not taken for an interrupted one
        QCOMPARE(m_server->added(), (QStringList{"1", "2", "3", "1"}));
        QVERIFY(m_told.isEmpty());
        // while it added, the profile held what a next start needs to finish it
        const M3uImportRecord running{"S1", "default", "Playlist pl-9", "pl-9", 3, {"1", "2", "3", "1"}};
        QCOMPARE(m_server->recordsSeen, (QList<std::optional<M3uImportRecord>>{running}));
        // The record has to be gone after a finished import, otherwise the next start would take
        // it for an interrupted one.
        QVERIFY(!QFile::exists(m3uImportRecordPath()));
        QCOMPARE(m_syncIds.size(), 1);
        // The id differs between runs, so only its form is checked: six ASCII letters or digits.
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{6}$")).match(m_syncIds[0]).hasMatch());
        QCOMPARE(lastNotification(), QStringLiteral("Import Success"));
    }

    void importIntoANewPlaylistTakesTheFileName_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("created");
        QTest::newRow("named") << "en" << QByteArray("#PLAYLIST:Road\n#EXTINF:1,T\n/m/a.flac") << "Road";
        QTest::newRow("unnamed en") << "en" << QByteArray("/m/a.flac") << "New Playlist";
        QTest::newRow("unnamed zh") << "zh" << QByteArray("/m/a.flac") << QStringLiteral("新建歌单");
        // A name of nothing but blanks counts as no name, so the default name is used.
        QTest::newRow("a #PLAYLIST line without a name") << "en" << QByteArray("#PLAYLIST: \n/m/a.flac") << "New Playlist";
    }

    void importIntoANewPlaylistTakesTheFileName()
    {
        QFETCH(QString, locale);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, created);
        store({songRow("7", QStringLiteral("T"), {"A"}, 1, QStringLiteral("/m/a.flac"))});
        // Has to come before the import, because the default playlist name is taken in the
        // language set at that time.
        setAppLocale(QLocale(locale));
        m_pickedFile = writeFile(QStringLiteral("in.m3u"), bytes);
        QVERIFY(runTask(importM3uPlaylist()));
        QCOMPARE(m_server->createdNames, QStringList{created});
        QCOMPARE(m_server->updates.size(), 1);
        QCOMPARE(m_server->updates[0].first, QStringLiteral("new-pl"));
        QCOMPARE(m_server->updates[0].second.songIdsToAdd, QStringList{"7"});
    }

    void importTellsWhatHappened_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QByteArray>("bytes");   // empty name: no file chosen
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("playlist");   // the playlist imported into, if it is there
        QTest::addColumn<bool>("imported");
        QTest::addColumn<QStringList>("said");
        const QString en = QStringLiteral("en");
        const QString pl = QStringLiteral("pl-1");
        const QByteArray one("/m/a.flac");
        QTest::newRow("offline") << en << false << one << true << pl << false
                                 << QStringList{"Currently in offline mode, operation not allowed"};
        QTest::newRow("no file") << en << true << QByteArray() << true << pl << false << QStringList{"No file selected"};
        QTest::newRow("nothing listed") << en << true << QByteArray("#EXTM3U\n# only comments\n") << true << pl << false
                                        << QStringList{"No song found"};
        QTest::newRow("nothing matched") << en << true << QByteArray("/not/stored.mp3") << true << pl << false
                                         << QStringList{"No song found"};
        QTest::newRow("not UTF-8") << en << true << QByteArray("/m/caf\xE9.mp3") << true << pl << false << QStringList{"Import Failed"};
        QTest::newRow("server refuses") << en << true << one << false << pl << false << QStringList{"Import Failed"};
        // The empty name means that no playlist is inserted into the server. The import below
        // still asks for "pl-1" and finds it gone.
        QTest::newRow("the playlist is gone") << en << true << one << true << QString() << false << QStringList{"Import Failed"};
        const QByteArray some("/m/a.flac\n/not/stored.mp3\n/m/a.flac\n/gone.mp3");
        // Entries are counted, not distinct songs: "/m/a.flac" is listed twice and found both
        // times, which leaves 2 of 4 skipped.
        QTest::newRow("some skipped") << en << true << some << true << pl << true
                                      << QStringList{"Import Success", "2 of 4 songs were not found in the library and were skipped"};
        // One skipped entry of three checks the singular wording, "was" in place of "were".
        QTest::newRow("one skipped") << en << true << QByteArray("/m/a.flac\n/gone.mp3\n/m/a.flac") << true << pl << true
                                     << QStringList{"Import Success", "1 of 3 songs was not found in the library and was skipped"};
        QTest::newRow("some skipped zh") << QStringLiteral("zh") << true << some << true << pl << true
                                         << QStringList{QStringLiteral("导入成功"), QStringLiteral("4 首歌曲中有 2 首未在音乐库中找到，已跳过")};
    }

    void importTellsWhatHappened()
    {
        QFETCH(QString, locale);
        QFETCH(bool, usable);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accept);
        QFETCH(QString, playlist);
        QFETCH(bool, imported);
        QFETCH(QStringList, said);
        store({songRow("7", QStringLiteral("T"), {"A"}, 1, QStringLiteral("/m/a.flac"))});
        setAppLocale(QLocale(locale));
        m_usable = usable;
        m_server->acceptUpdates = accept;
        if (!playlist.isEmpty())
            m_server->lengths.insert(playlist, 5);
        // With no bytes m_pickedFile stays empty from init(), which is the case of no file chosen.
        // A file with nothing in it is therefore not covered by this table.
        if (!bytes.isEmpty())
            m_pickedFile = writeFile(QStringLiteral("in.m3u8"), bytes);
        const ShownMessages shown;
        // The target is "pl-1" in each row; the playlist column only decides whether the server
        // has it.
        QCOMPARE(runTask(importM3uPlaylist(QStringLiteral("pl-1"))), imported);
        QCOMPARE(shown.texts, said);
        QVERIFY(!ToastCenter::instance().loadingShown());
        // Holds for the failed imports too. A failure the person has already been told about must
        // not be reported again at the next start.
        QVERIFY(!QFile::exists(m3uImportRecordPath()));
        if (imported)
            QCOMPARE(m_server->added(), (QStringList{"7", "7"}));
        // Being offline has to stop the import before it reaches the server, not merely make it
        // fail there.
        if (!usable)
            QVERIFY(m_server->updates.isEmpty());
    }

    // The calls an import adds in stay within what one URL carries, keep the order, and each is
    // filled before the next begins.
    void additionCallsStayWithinUrlLimits_data()
    {
        QTest::addColumn<QStringList>("ids");
        QStringList uuids;
        // A UUID without braces has 36 characters, none of which needs encoding, so each counts as
        // 37 and the text limit is reached before the song limit.
        for (int i = 0; i < 2000; ++i)
            uuids << QUuid::createUuid().toString(QUuid::WithoutBraces);
        QTest::newRow("short ids: by count") << numberedIds(QStringLiteral("s"), 2500);
        QTest::newRow("UUIDs: by length") << uuids;
        // The character takes three bytes in UTF-8 and so nine characters once encoded. An id such
        // as "夏7" counts as 9 + 1 + 1 = 11, where counting the plain string would give 3.
        QTest::newRow("ids outside ASCII, by their encoded length") << numberedIds(QStringLiteral("夏"), 3000);
        // The long id cannot be split, so it has to travel in a call of its own, and the short ids
        // around it must neither join it nor change places.
        QTest::newRow("an id over the limit goes alone") << QStringList{"a", QString(7000, u'x'), "b"};
        QTest::newRow("none") << QStringList{};
    }

    void additionCallsStayWithinUrlLimits()
    {
        QFETCH(QStringList, ids);
        // The encoded length plus one character for each id. It has to count in the same way as
        // playlistAdditionCalls(), or the limits checked below would not be those it keeps.
        const auto encoded = [](const QString& id) { return QUrl::toPercentEncoding(id).size() + 1; };
        const QList<QStringList> calls = playlistAdditionCalls(ids);
        QStringList joined;
        for (qsizetype i = 0; i < calls.size(); ++i) {
            const QStringList& call = calls.at(i);
            qsizetype text = 0;
            for (const QString& id : call)
                text += encoded(id);
            QVERIFY(!call.isEmpty());
            QVERIFY(call.size() <= kMaxSongsPerCall);
            // A call with a single id may exceed the text limit, since there is no smaller call to
            // make. Calls with more ids may not.
            QVERIFY2(call.size() == 1 || text <= kMaxIdTextPerCall, qPrintable(QString::number(text)));
            // A call may end early only if it has the full number of songs or if the first id of
            // the next call would have gone over the text limit. The last call has no successor
            // and may be of any size.
            if (i + 1 < calls.size())
                QVERIFY(call.size() == kMaxSongsPerCall || text + encoded(calls.at(i + 1).first()) > kMaxIdTextPerCall);
            joined += call;
        }
        // Putting the calls together again must give the input, which proves that no id is lost,
        // repeated or moved.
        QCOMPARE(joined, ids);
    }

    // The start after an import was cut short: the playlist's length on the server tells how far
    // it got, the cut call included; the rest is added, or the person is told.
    void anInterruptedImportIsFinishedOrTold_data()
    {
        // The record saved by each row names a playlist of 2 songs before the import and five
        // songs to add, "a" to "e". Lengths from 2 to 7 can thus be explained by the import, and
        // the length minus 2 is the number of songs already there.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("playlistId");   // empty: ended before the playlist was made
        QTest::addColumn<QString>("serverId");     // the record's
        QTest::addColumn<qint64>("length");        // the playlist's now; -1: it is gone
        QTest::addColumn<bool>("usable");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("told");
        const QString en = QStringLiteral("en");
        const QString pl = QStringLiteral("pl-1");
        const QString s1 = QStringLiteral("S1");
        const QStringList finished{"The interrupted import into \"Road\" is finished"};
        const QStringList incomplete{"The import into the playlist \"Road\" was interrupted and could not be finished: the playlist "
                                     "is incomplete."};
        // 5 - 2 = 3 songs are there, so "a", "b" and "c" are skipped and only "d" and "e" are
        // sent.
        QTest::newRow("the cut call had landed") << en << pl << s1 << qint64(2 + 3) << true << true << QStringList{"d", "e"} << finished
                                                 << QStringList{};
        QTest::newRow("nothing had landed") << en << pl << s1 << qint64(2) << true << true << QStringList{"a", "b", "c", "d", "e"}
                                            << finished << QStringList{};
        // 7 - 2 = 5: nothing is left to add, yet the person still hears that the import is
        // finished.
        QTest::newRow("all had landed") << en << pl << s1 << qint64(7) << true << true << QStringList{} << finished << QStringList{};
        // 9 is more than the 2 + 5 the import could have reached. Someone else changed the
        // playlist, so the position cannot be known and nothing is added.
        QTest::newRow("longer since: changed elsewhere") << en << pl << s1 << qint64(9) << true << true << QStringList{}
                                                         << QStringList{} << incomplete;
        QTest::newRow("shorter than before") << en << pl << s1 << qint64(1) << true << true << QStringList{} << QStringList{}
                                             << incomplete;
        QTest::newRow("the playlist is gone") << en << pl << s1 << qint64(-1) << true << true << QStringList{} << QStringList{}
                                              << incomplete;
        // The length 5 would allow the import to be finished, but the record belongs to "S0" while
        // the current server is "S1". Its song ids mean nothing there, so the import is given up.
        QTest::newRow("another server is current") << en << pl << QStringLiteral("S0") << qint64(5) << true << true << QStringList{}
                                                   << QStringList{} << incomplete;
        // The one row in which the record survives. Nothing is said either, because the import may
        // still be finished once the network is back.
        QTest::newRow("offline: kept for later") << en << pl << s1 << qint64(5) << false << true << QStringList{} << QStringList{}
                                                 << QStringList{};
        QTest::newRow("ended before the playlist was made") << en << QString() << s1 << qint64(0) << true << true << QStringList{}
                                                            << QStringList{} << incomplete;
        // 3 - 2 = 1 song had landed before the cut and the rest is refused, which gives "1 of the
        // 5" in the message.
        QTest::newRow("the server refuses the rest")
            << en << pl << s1 << qint64(3) << true << false << QStringList{} << QStringList{}
            << QStringList{"The import into the playlist \"Road\" was interrupted and could not be finished: it holds 1 of the 5 songs."};
        QTest::newRow("the server refuses the rest, zh")
            << QStringLiteral("zh") << pl << s1 << qint64(3) << true << false << QStringList{} << QStringList{}
            << QStringList{QStringLiteral("歌单“Road”的导入被中断，未能完成：5 首歌曲中只添加了 1 首。")};
        QTest::newRow("finished, zh") << QStringLiteral("zh") << pl << s1 << qint64(7) << true << true << QStringList{}
                                      << QStringList{QStringLiteral("已完成中断的歌单导入：“Road”")} << QStringList{};
    }

    void anInterruptedImportIsFinishedOrTold()
    {
        QFETCH(QString, locale);
        QFETCH(QString, playlistId);
        QFETCH(QString, serverId);
        QFETCH(qint64, length);
        QFETCH(bool, usable);
        QFETCH(bool, accept);
        QFETCH(QStringList, added);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, told);
        setAppLocale(QLocale(locale));
        m_usable = usable;
        m_server->acceptUpdates = accept;
        // A length of -1 leaves the playlist out of the server, so that getPlaylist() returns
        // nullopt for it.
        if (length >= 0)
            m_server->lengths.insert(QStringLiteral("pl-1"), length);
        QVERIFY(runTask(saveM3uImportRecord(
            {serverId, QStringLiteral("default"), QStringLiteral("Road"), playlistId, 2, {"a", "b", "c", "d", "e"}})));
        const ShownMessages messages;
        runTask(finishInterruptedM3uImport());
        QCOMPARE(m_server->added(), added);
        QCOMPARE(messages.texts, shown);
        QCOMPARE(m_told, told);
        // A sync is expected exactly when the finished message is shown, also if all songs had
        // landed already. An import that is given up or put off starts none.
        QCOMPARE(m_syncIds.size(), shown.isEmpty() ? 0 : 1);
        QCOMPARE(QFile::exists(m3uImportRecordPath()), !usable);
        if (!usable) {
            // the network back, the next check finishes it
            m_usable = true;
            runTask(finishInterruptedM3uImport());
            // The record kept while offline still says 2 songs before and the server has 5, so the
            // later check resumes at "d".
            QCOMPARE(m_server->added(), (QStringList{"d", "e"}));
            QVERIFY(!QFile::exists(m3uImportRecordPath()));
        }
        // told once: the next start has nothing left
        m_told.clear();
        // Runs the check again as a further start would. With the record removed, it must not
        // repeat the message.
        runTask(finishInterruptedM3uImport());
        QVERIFY(m_told.isEmpty());
    }

    // An import whose entries match nothing leaves the server as it was: no empty playlist.
    void anImportThatMatchesNothingCreatesNothing()
    {
        store({songRow("7", QStringLiteral("T"), {"A"}, 1, QStringLiteral("/m/a.flac"))});
        m_pickedFile = writeFile(QStringLiteral("in.m3u"), QByteArray("#PLAYLIST:Road\n#EXTINF:1,X - Nothing\n/not/stored.mp3"));
        const ShownMessages shown;
        // The playlist may be created only after the matching has found something, which is why
        // the server has to be untouched here.
        QVERIFY(!runTask(importM3uPlaylist()));
        QCOMPARE(shown.texts, QStringList{"No song found"});
        QVERIFY(m_server->createdNames.isEmpty());
        QVERIFY(m_server->updates.isEmpty());
        QVERIFY(m_syncIds.isEmpty());
    }

    // 100,000 entries against 20,000 stored songs, matched in one pass: every other entry names a
    // stored song (by path or by artist and title), in the file's order; the box counts on the way.
    void aLongListIsMatchedWithProgress()
    {
        QList<SongRow> songs;
        for (int i = 0; i < 20000; ++i)
            songs << songRow(QStringLiteral("s%1").arg(i), QStringLiteral("Title %1").arg(i), {QStringLiteral("Artist %1").arg(i % 300)}, 100,
                             QStringLiteral("/lib/%1.flac").arg(i));
        // Saves all rows in one task; store() would wait for 20,000 separate ones.
        runTask(saveSongs(songs));
        QByteArray file("#EXTM3U\n#PLAYLIST:Long\n");
        QStringList expected;
        for (int i = 0; i < 100000; ++i) {
            // 7919 shares no factor with 20000, so the songs are visited in a scattered order and
            // not as stored. For i = 2 it gives 15838, for i = 4 it gives 31676 % 20000 = 11676.
            // The largest product, about 792 million, still fits an int.
            const int song = (i * 7919) % 20000;
            if (i % 2 == 1) {
                // Neither the artist and title nor the path is stored, so odd entries match
                // nothing but still count for the progress.
                file += "#EXTINF:1,Nobody - Missing " + QByteArray::number(i) + "\n/elsewhere/" + QByteArray::number(i) + ".mp3\n";
            } else if (i % 4 == 0) {
                // The path is the same for all these entries and belongs to no stored song, so the
                // artist and title have to decide. For i = 4 the text is "Artist 276 - Title
                // 11676", and "s11676" is expected.
                file += "#EXTINF:100,Artist " + QByteArray::number(song % 300) + " - Title " + QByteArray::number(song) + "\n/other/place.mp3\n";
                expected << QStringLiteral("s%1").arg(song);
            } else {
                // No stored song has this artist or title, so only the path can find it: for i = 2
                // that is "/lib/15838.flac", expected as "s15838".
                file += "#EXTINF:100,Someone - Else\n/lib/" + QByteArray::number(song) + ".flac\n";
                expected << QStringLiteral("s%1").arg(song);
            }
        }
        m_pickedFile = writeFile(QStringLiteral("long.m3u8"), file);
        QStringList boxes;
        // Collects the texts of the loading box while it is shown and drops direct repetitions,
        // which leaves the sequence of texts a person could have seen.
        const auto watch = QObject::connect(&ToastCenter::instance(), &ToastCenter::loadingChanged, [&] {
            const QString text = ToastCenter::instance().loadingMessage();
            if (ToastCenter::instance().loadingShown() && (boxes.isEmpty() || boxes.last() != text))
                boxes << text;
        });
        QVERIFY(runTask(importM3uPlaylist(), 120000));
        // The slot writes to the local list through a reference, while ToastCenter lives on after
        // this function, so the connection has to end here.
        QObject::disconnect(watch);
        QCOMPARE(m_server->createdNames, QStringList{"Long"});
        // in calls that one URL carries, each filled (playlistAdditionCalls)
        QCOMPARE(m_server->updates.size(), playlistAdditionCalls(expected).size());
        // Each even-numbered song occurs five times among the 50,000 matches, so this also proves
        // that repetitions are kept in a long list.
        QCOMPARE(m_server->added(), expected);
        // The matching counts all entries, those without a match included, so it goes up to
        // 100000. The adding further down counts only the 50,000 songs found.
        QVERIFY2(boxes.contains(QStringLiteral("Matching songs 50000/100000")), qPrintable(boxes.join(u'|')));
        QVERIFY(boxes.contains(QStringLiteral("Matching songs 100000/100000")));
        // and the songs it has added, call by call
        const QStringList adding = boxes.filter(QRegularExpression(QStringLiteral("^Adding songs \\d+/50000$")));
        // More than two texts show that the count moved on while songs were being added. The check
        // also keeps last() below from being called on an empty list.
        QVERIFY2(adding.size() > 2, qPrintable(boxes.join(u'|')));
        QCOMPARE(adding.last(), QStringLiteral("Adding songs 50000/50000"));
    }
};

QTEST_MAIN(TestM3uFiles)
#include "tst_m3u_files.moc"
