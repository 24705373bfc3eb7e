// The m3u reader, the writer, the matching against the stored songs, and the import and export
// runs with the dialogs and the server replaced.

#include "app/playlist_files/m3u_playlist.h"
#include "app/playlist_files/m3u_song_match.h"
#include "app/playlist_files/m3u_writer.h"
#include "app/playlist_files/playlist_file_actions.h"
#include "base/network_state.h"
#include "components/toast/toast_center.h"
#include "database/song_store.h"
#include "model/app_localizations.h"
#include "server/config/server_config.h"

#include "support/database_fixture.h"
#include "support/run_task.h"
#include "support/stub_music_service.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

using Entries = QList<M3uEntry>;

M3uEntry entry(const QString& title, std::optional<QString> artist = std::nullopt,
               std::optional<QString> path = std::nullopt)
{
    return M3uEntry{title, std::move(artist), std::move(path)};
}

SongRow songRow(const QString& itemId, const QString& title, QStringList artists, qint64 seconds,
                std::optional<QString> path, const QString& serverId = QStringLiteral("S1"))
{
    Song song = fixtureSong(itemId, QStringLiteral("subsonic"), serverId);
    song.title = title;
    song.artists = artists;
    song.artistIds = QStringList(artists.size(), QStringLiteral("1"));
    song.duration = seconds;
    song.path = std::move(path);
    return SongRow::fromServer(song);
}

QString lastNotification()
{
    NotificationList* list = ToastCenter::instance().notifications();
    if (list->count() == 0)
        return {};
    return list->data(list->index(list->count() - 1), NotificationList::MessageRole).toString();
}

// The messages shown while it lives, notifications and plain toasts alike. Counting the list
// cannot tell: on a slow machine an older notification expires as the new one comes.
struct ShownMessages {
    QStringList texts;
    QMetaObject::Connection inserted, plain;
    ShownMessages()
    {
        NotificationList* list = ToastCenter::instance().notifications();
        inserted = QObject::connect(list, &QAbstractItemModel::rowsInserted, [this, list](const QModelIndex&, int first, int last) {
            for (int row = first; row <= last; ++row)
                texts << list->data(list->index(row), NotificationList::MessageRole).toString();
        });
        plain = QObject::connect(&ToastCenter::instance(), &ToastCenter::plainToastChanged, [this] {
            if (!ToastCenter::instance().plainToastMessage().isEmpty())
                texts << ToastCenter::instance().plainToastMessage();
        });
    }
    ~ShownMessages()
    {
        QObject::disconnect(inserted);
        QObject::disconnect(plain);
    }
};

// A server that records the playlist calls the import makes.
class PlaylistServer : public StubMusicService {
public:
    using StubMusicService::StubMusicService;
    QStringList createdNames;
    QList<QPair<QString, PlaylistUpdate>> updates;
    bool acceptUpdates = true;

    QCoro::Task<std::optional<QString>> createPlaylist(QString name) override
    {
        createdNames << name;
        co_return QStringLiteral("new-pl");
    }
    QCoro::Task<bool> updatePlaylist(QString id, PlaylistUpdate update) override
    {
        updates.append({id, update});
        co_return acceptUpdates;
    }
};

} // namespace

class TestM3uFiles : public QObject {
    Q_OBJECT

    std::shared_ptr<ServerConfig> m_config;
    std::shared_ptr<PlaylistServer> m_server;
    std::unique_ptr<DatabaseFixture> m_db;
    QTemporaryDir m_dir;
    QString m_pickedFile;
    QString m_savePath;
    QString m_proposedName;
    QStringList m_syncIds;
    bool m_usable = true;

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
        return path;
    }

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
        options.id = QStringLiteral("S1");   // the stored songs' server
        m_config = ServerConfig::create(MusicServerType::subsonic, {HostInfo{QStringLiteral("http://127.0.0.1:9/"), true}},
                                        {credentials}, options);
        m_server = std::make_shared<PlaylistServer>(MusicServerType::subsonic, *m_config, nullptr);
        m_pickedFile.clear();
        m_savePath.clear();
        m_syncIds.clear();
        m_usable = true;
        PlaylistFileEnvironment& env = playlistFileEnvironment();
        env.server = [this] { return std::static_pointer_cast<MusicService>(m_server); };
        env.networkUsable = [this] { return m_usable; };
        env.pickOpenFile = [this](const QString&) { return m_pickedFile; };
        env.pickSaveFile = [this](const QString&, const QString& proposed) {
            m_proposedName = proposed;
            return m_savePath;
        };
        env.syncPlaylists = [this](QString id, std::shared_ptr<MusicService>) -> QCoro::Task<> {
            m_syncIds << id;
            co_return;
        };
        setAppLocale(QLocale(QStringLiteral("en")));
    }

    void cleanup()
    {
        m_server.reset();
        m_db.reset();
        QVERIFY(!ToastCenter::instance().loadingShown());
    }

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
        QTest::newRow("no dash: the whole text, leading blank kept")
            << QByteArray("#EXTINF:10, Plain Title\n/x.mp3") << none << Entries{entry(" Plain Title", none, QStringLiteral("/x.mp3"))};
        QTest::newRow("two dashes: artist A, title B")
            << QByteArray("#EXTINF:10,A - B - C") << none << Entries{entry("B", QStringLiteral("A"))};
        QTest::newRow("a comma cuts the entry text")
            << QByteArray("#EXTINF:10,Earth, Wind - Fire") << none << Entries{entry("Earth")};
        QTest::newRow("the second path line wins")
            << QByteArray("#EXTINF:1,T\n/one.mp3\n/two.mp3") << none << Entries{entry("T", none, QStringLiteral("/two.mp3"))};
        QTest::newRow("#EXTINF lines without paths")
            << QByteArray("#EXTM3U\n#EXTINF:1,A - T1\n#EXTINF:2,T2\n") << none
            << Entries{entry("T1", QStringLiteral("A")), entry("T2")};
        QTest::newRow("the last #PLAYLIST wins; comments and blanks are skipped")
            << QByteArray("#PLAYLIST:One\n# a comment\n\n   \n#EXTALB:x\n#PLAYLIST:Two\n#EXTINF:1,T\n/p") << std::optional<QString>(QStringLiteral("Two"))
            << Entries{entry("T", none, QStringLiteral("/p"))};
        QTest::newRow("bare paths, one entry each, last line unterminated")
            << QByteArray("/m/a.flac\r\n# skipped\r\n  /m/b c.mp3  \r\n/m/c.ogg") << none
            << Entries{entry({}, none, QStringLiteral("/m/a.flac")), entry({}, none, QStringLiteral("/m/b c.mp3")),
                       entry({}, none, QStringLiteral("/m/c.ogg"))};
        QTest::newRow("#EXTINF without a comma still takes its path")
            << QByteArray("#EXTINF:215\n/m/a.flac") << none << Entries{entry({}, none, QStringLiteral("/m/a.flac"))};
        QTest::newRow("a PLS body saved as .m3u")
            << QByteArray("[playlist]\r\nFile1=/m/a.flac\r\nTitle1=Night Drive\r\nLength1=215\r\nFile2=/m/b.mp3\r\nNumberOfEntries=2\r\nVersion=2\r\n")
            << none << Entries{entry("Night Drive", none, QStringLiteral("/m/a.flac")), entry({}, none, QStringLiteral("/m/b.mp3"))};
        QTest::newRow("Chinese text") << QByteArray("#PLAYLIST:夜路\n#EXTINF:1,周杰伦 - 晴天\n/音乐/晴天.flac")
                                      << std::optional<QString>(QStringLiteral("夜路"))
                                      << Entries{entry(QStringLiteral("晴天"), QStringLiteral("周杰伦"), QStringLiteral("/音乐/晴天.flac"))};
        QTest::newRow("empty file") << QByteArray() << none << Entries{};
    }

    void readerCases()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(std::optional<QString>, name);
        QFETCH(Entries, entries);
        const std::optional<M3uPlaylist> read = readM3uText(bytes);
        QVERIFY(read);
        QCOMPARE(read->name, name);
        QCOMPARE(read->entries, entries);
    }

    void readerRefusesBytesThatAreNotUtf8()
    {
        QVERIFY(!readM3uText(QByteArray("#EXTINF:1,Caf\xE9\n/a.mp3")));
    }

    void writerWritesTheExactText()
    {
        const QList<SongRow> songs{songRow("1", QStringLiteral("Night Drive"), {"Alpha", "Beta"}, 215, QStringLiteral("/m/a.flac"))};
        QCOMPARE(m3uText(QStringLiteral("Road"), songs),
                 QStringLiteral("#EXTM3U\n#PLAYLIST:Road\n#EXTINF:215,Alpha/Beta - Night Drive\n/m/a.flac"));
        const QList<SongRow> bare{songRow("2", QStringLiteral("T"), {}, 215, std::nullopt)};
        QCOMPARE(m3uText(QStringLiteral("R"), bare), QStringLiteral("#EXTM3U\n#PLAYLIST:R\n#EXTINF:215, - T"));

        const QString path = m_dir.filePath(QStringLiteral("road.m3u8"));
        writeFile(QStringLiteral("road.m3u8"), QByteArray(4096, 'x'));   // truncated, not appended to
        QVERIFY(writeM3uFile(QStringLiteral("Road"), path, songs));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("#EXTM3U\n#PLAYLIST:Road\n#EXTINF:215,Alpha/Beta - Night Drive\n/m/a.flac"));
        QVERIFY(!writeM3uFile(QStringLiteral("Road"), m_dir.filePath(QStringLiteral("missing/dir/x.m3u8")), songs));
    }

    void matchingStaysInTheSectionAndTakesArtistsAsWholeNames()
    {
        store({songRow("ab", QStringLiteral("Night Drive"), {"Alpha", "Beta"}, 215, QStringLiteral("/lib/x.flac")),
               songRow("ba", QStringLiteral("Night Drive"), {"Beta", "Alpha"}, 215, QStringLiteral("/lib/y.flac")),
               songRow("wild", QStringLiteral("Night Drive"), {"Alpha_Bet"}, 215, QStringLiteral("/lib/z.flac")),
               songRow("other", QStringLiteral("Night Drive"), {"Alpha", "Beta"}, 215, QStringLiteral("/m/a.flac"), QStringLiteral("S2"))});
        auto ids = [](const QString& server, std::optional<QString> path, std::optional<QString> artist, QString title) {
            QStringList out = runTask(readM3uSongIndex(server, QStringLiteral("default"))).find(M3uEntry{title, artist, path});
            std::sort(out.begin(), out.end());
            return out;
        };
        // by artist and title, even though the path differs; the other server's song is not taken
        QCOMPARE(ids("S1", QStringLiteral("/m/a.flac"), QStringLiteral("Alpha/Beta"), QStringLiteral("Night Drive")), QStringList{"ab"});
        QCOMPARE(ids("S1", std::nullopt, QStringLiteral("Alpha"), QStringLiteral("Night Drive")), (QStringList{"ab", "ba"}));
        // letters A-Z in either case, as the database's LIKE took them
        QCOMPARE(ids("S1", std::nullopt, QStringLiteral("alpha/BETA"), QStringLiteral("Night Drive")), QStringList{"ab"});
        // "_" and "%" are plain characters, not wildcards
        QCOMPARE(ids("S1", std::nullopt, QStringLiteral("Alpha_Beta"), QStringLiteral("Night Drive")), QStringList{});
        QCOMPARE(ids("S1", std::nullopt, QStringLiteral("%"), QStringLiteral("Night Drive")), QStringList{});
        // by path alone; a bare path never matches songs by an empty title
        QCOMPARE(ids("S1", QStringLiteral("/lib/y.flac"), std::nullopt, QString()), QStringList{"ba"});
        QCOMPARE(ids("S2", QStringLiteral("/m/a.flac"), std::nullopt, QString()), QStringList{"other"});
        QCOMPARE(ids("S1", std::nullopt, std::nullopt, QString()), QStringList{});
        // the title compares exactly
        QCOMPARE(ids("S1", std::nullopt, std::nullopt, QStringLiteral("night drive")), QStringList{});
    }

    // An entry takes the first of its songs in the section's order, by path or by name alike.
    void eachEntryTakesItsFirstSong()
    {
        store({songRow("b2", QStringLiteral("Dawn"), {"Alpha"}, 1, QStringLiteral("/m/dawn.flac")),
               songRow("a1", QStringLiteral("Dawn"), {"Alpha", "Gamma"}, 1, QStringLiteral("/m/dawn-live.flac")),
               songRow("c3", QStringLiteral("Noon"), {"Beta"}, 1, QStringLiteral("/m/dawn.flac"))});
        const QList<std::optional<QString>> matched = runTask(matchM3uEntries(
            QStringLiteral("S1"), QStringLiteral("default"),
            {entry(QStringLiteral("Dawn"), QStringLiteral("Alpha")), entry({}, std::nullopt, QStringLiteral("/m/dawn.flac")),
             entry(QStringLiteral("Noon"), QStringLiteral("Beta"), QStringLiteral("/m/dawn-live.flac")),
             entry(QStringLiteral("Dusk"))}));
        QCOMPARE(matched, (QList<std::optional<QString>>{QStringLiteral("a1"), QStringLiteral("b2"), QStringLiteral("a1"), std::nullopt}));
    }

    void exportedPlaylistImportsAsTheSameSongs()
    {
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
        QVERIFY(runTask(importM3uPlaylist(QStringLiteral("pl-9"))));
        QVERIFY(m_server->createdNames.isEmpty());
        QCOMPARE(m_server->updates.size(), 1);
        QCOMPARE(m_server->updates[0].first, QStringLiteral("pl-9"));
        QCOMPARE(m_server->updates[0].second.songIdsToAdd, (QStringList{"1", "2", "3", "1"}));
        QCOMPARE(m_syncIds.size(), 1);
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
    }

    void importIntoANewPlaylistTakesTheFileName()
    {
        QFETCH(QString, locale);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, created);
        store({songRow("7", QStringLiteral("T"), {"A"}, 1, QStringLiteral("/m/a.flac"))});
        setAppLocale(QLocale(locale));
        m_pickedFile = writeFile(QStringLiteral("in.m3u"), bytes);
        QVERIFY(runTask(importM3uPlaylist()));
        QCOMPARE(m_server->createdNames, QStringList{created});
        QCOMPARE(m_server->updates.size(), 1);
        QCOMPARE(m_server->updates[0].first, QStringLiteral("new-pl"));
        QCOMPARE(m_server->updates[0].second.songIdsToAdd, QStringList{"7"});
    }

    void importFailuresSayWhatWentWrong_data()
    {
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QByteArray>("bytes");   // empty name: no file chosen
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("said");
        QTest::newRow("offline") << false << QByteArray("/m/a.flac") << true << "Currently in offline mode, operation not allowed";
        QTest::newRow("no file") << true << QByteArray() << true << "No file selected";
        QTest::newRow("nothing listed") << true << QByteArray("#EXTM3U\n# only comments\n") << true << "No song found";
        QTest::newRow("nothing matched") << true << QByteArray("/not/stored.mp3") << true << "No song found";
        QTest::newRow("not UTF-8") << true << QByteArray("/m/caf\xE9.mp3") << true << "Import Failed";
        QTest::newRow("server refuses") << true << QByteArray("/m/a.flac") << false << "Import Failed";
    }

    void importFailuresSayWhatWentWrong()
    {
        QFETCH(bool, usable);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accept);
        QFETCH(QString, said);
        store({songRow("7", QStringLiteral("T"), {"A"}, 1, QStringLiteral("/m/a.flac"))});
        m_usable = usable;
        m_server->acceptUpdates = accept;
        if (!bytes.isEmpty())
            m_pickedFile = writeFile(QStringLiteral("in.m3u8"), bytes);
        const ShownMessages shown;
        QVERIFY(!runTask(importM3uPlaylist(QStringLiteral("pl-1"))));
        QCOMPARE(shown.texts, QStringList{said});
        QVERIFY(!ToastCenter::instance().loadingShown());
        if (!usable)
            QVERIFY(m_server->updates.isEmpty());
    }

    // An import whose entries match nothing leaves the server as it was: no empty playlist.
    void anImportThatMatchesNothingCreatesNothing()
    {
        store({songRow("7", QStringLiteral("T"), {"A"}, 1, QStringLiteral("/m/a.flac"))});
        m_pickedFile = writeFile(QStringLiteral("in.m3u"), QByteArray("#PLAYLIST:Road\n#EXTINF:1,X - Nothing\n/not/stored.mp3"));
        const ShownMessages shown;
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
        runTask(saveSongs(songs));
        QByteArray file("#EXTM3U\n#PLAYLIST:Long\n");
        QStringList expected;
        for (int i = 0; i < 100000; ++i) {
            const int song = (i * 7919) % 20000;
            if (i % 2 == 1) {
                file += "#EXTINF:1,Nobody - Missing " + QByteArray::number(i) + "\n/elsewhere/" + QByteArray::number(i) + ".mp3\n";
            } else if (i % 4 == 0) {
                file += "#EXTINF:100,Artist " + QByteArray::number(song % 300) + " - Title " + QByteArray::number(song) + "\n/other/place.mp3\n";
                expected << QStringLiteral("s%1").arg(song);
            } else {
                file += "#EXTINF:100,Someone - Else\n/lib/" + QByteArray::number(song) + ".flac\n";
                expected << QStringLiteral("s%1").arg(song);
            }
        }
        m_pickedFile = writeFile(QStringLiteral("long.m3u8"), file);
        QStringList boxes;
        const auto watch = QObject::connect(&ToastCenter::instance(), &ToastCenter::loadingChanged, [&] {
            const QString text = ToastCenter::instance().loadingMessage();
            if (ToastCenter::instance().loadingShown() && (boxes.isEmpty() || boxes.last() != text))
                boxes << text;
        });
        QVERIFY(runTask(importM3uPlaylist(), 120000));
        QObject::disconnect(watch);
        QCOMPARE(m_server->createdNames, QStringList{"Long"});
        QCOMPARE(m_server->updates.size(), 1);
        QCOMPARE(m_server->updates[0].second.songIdsToAdd, expected);
        QVERIFY2(boxes.contains(QStringLiteral("Matching songs 50000/100000")), qPrintable(boxes.join(u'|')));
        QVERIFY(boxes.contains(QStringLiteral("Matching songs 100000/100000")));
    }
};

QTEST_MAIN(TestM3uFiles)
#include "tst_m3u_files.moc"
