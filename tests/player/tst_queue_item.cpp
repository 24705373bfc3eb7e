/*
 * Checks how a database row becomes a queue item, and how that item then picks its stream quality
 * and its audio file on disk. Most tests are tables in which a null string stands for an absent
 * value and an empty string for a present but blank one, a difference the conversion has to
 * handle. The path tests create real, empty files under a temporary application folder, because
 * the choice depends on which files exist.
 */
#include "database/cached_file_path.h"
#include "player/queue_item.h"
#include "player/to_queue_item.h"
#include "support/temp_app_folder.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <stdexcept>

using namespace velorin;

namespace {

// Builds a complete row in which only path and suffix vary. The key begins with subsonic while
// serverType says navidrome, so a test can tell that the type is read from its own column and not
// from the key.
SongRow row(std::optional<QString> path, std::optional<QString> suffix)
{
    SongRow r;
    r.rowKey = QStringLiteral("subsonic_srv_default_42");
    r.serverType = QStringLiteral("navidrome");
    r.serverId = QStringLiteral("srv");
    r.sectionId = QStringLiteral("default");
    r.id = QStringLiteral("42");
    r.title = QStringLiteral("Song");
    r.artists = {QStringLiteral("A"), QStringLiteral("B")};
    r.artistIds = {QStringLiteral("a1"), QStringLiteral("b2")};
    r.duration = 215;
    r.path = std::move(path);
    r.suffix = std::move(suffix);
    return r;
}

// Creates an empty file and its missing parent folders. Opening for writing is enough to make the
// file exist, and existence is all that the lookup needs.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

} // namespace

class TestQueueItem : public QObject {
    Q_OBJECT
private slots:
    void suffixFromPathOrColumn_data()
    {
        QTest::addColumn<QString>("path");       // null: none
        QTest::addColumn<QString>("suffix");     // null: none
        QTest::addColumn<QString>("expected");
        // The order is the path's extension, then the column, then mp3 as the last resort. A blank
        // path or column counts as missing.
        QTest::newRow("path wins over the column") << "/music/a/song.flac" << "mp3" << "flac";
        QTest::newRow("neither") << QString() << QString() << "mp3";
        QTest::newRow("empty path, column") << "" << "ogg" << "ogg";
        // Only the file name may supply the extension. Cutting at the last dot of the whole path
        // would give "b/song".
        QTest::newRow("dot only in a folder name") << "/music/a.b/song" << "aac" << "aac";
        QTest::newRow("empty column") << QString() << "" << "mp3";
    }

    void suffixFromPathOrColumn()
    {
        QFETCH(QString, path);
        QFETCH(QString, suffix);
        QFETCH(QString, expected);
        // Turns null into an absent value and keeps "" as a present one, so the rows with
        // QString() and those with "" take different ways into the conversion.
        const auto opt = [](const QString& s) { return s.isNull() ? std::nullopt : std::optional<QString>(s); };
        QCOMPARE(toQueueItem(row(opt(path), opt(suffix))).suffix, expected);
    }

    void rowFieldsAndDefaults()
    {
        SongRow r = row(std::nullopt, std::nullopt);
        QueueItem item = toQueueItem(r);
        QCOMPARE(item.id, r.rowKey);
        QCOMPARE(item.itemId, QStringLiteral("42"));
        QCOMPARE(item.serverType, MusicServerType::navidrome);
        // Lists of names and ids are joined with a slash, in the same order, so the first id
        // belongs to the first artist.
        QCOMPARE(item.artist, QStringLiteral("A/B"));
        QCOMPARE(item.artistIds, QStringLiteral("a1/b2"));
        QCOMPARE(item.duration, std::chrono::seconds(215));
        // A row without a year gets 1970, not zero.
        QCOMPARE(item.year, 1970);
        QCOMPARE(item.path, QString(""));
        QVERIFY(item.coverArtId.isEmpty());   // the album's cover, never the row key
        QVERIFY(!item.starred);
        QVERIFY(!item.lyric);
        QCOMPARE(item.lyricOffset, 0);

        r.year = 2001;
        r.coverArtId = QStringLiteral("al-7");
        r.starred = QDateTime::currentDateTime();
        r.lyric = QStringLiteral("[00:01.00]from the server");
        // The local part has to exist before its fields can be set. Up to here the row had none,
        // which is the case the defaults above cover.
        r.local = LocalSongRow{};
        r.local->savedLyrics = QString("");
        r.local->cachedFilePath = QStringLiteral("/downloads/x.flac");
        r.local->lyricOffset = -1000;
        item = toQueueItem(r);
        QCOMPARE(item.lyricOffset, -1000);   // a stored offset applies from the first line on
        QCOMPARE(item.year, 2001);
        QCOMPARE(item.coverArtId, QStringLiteral("al-7"));
        QVERIFY(item.starred);
        QCOMPARE(item.lyric, r.lyric);   // an empty saved lyric does not count
        QCOMPARE(item.cachedFilePath, r.local->cachedFilePath);
        // A lyric saved locally wins over the server's as soon as it has text.
        r.local->savedLyrics = QStringLiteral("[00:02.00]mine");
        QCOMPARE(toQueueItem(r).lyric, r.local->savedLyrics);

        // The key becomes the item's id, so a row without one is refused with an exception instead
        // of giving an item that cannot be identified.
        r.rowKey.clear();
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, toQueueItem(r));
    }

    void streamQualityByNetwork_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("mobile");
        QTest::addColumn<AudioQuality>("wifi");
        QTest::addColumn<AudioQuality>("expected");
        // The mobile setting is low, yet m4a keeps its original quality on each network.
        QTest::newRow("m4a always origin") << "m4a" << true << AudioQuality::origin << AudioQuality::origin;
        // For ogg only the origin setting is replaced, by high. On mobile the chosen quality is
        // already low, so it passes unchanged.
        QTest::newRow("ogg at origin asks high") << "ogg" << false << AudioQuality::origin << AudioQuality::high;
        QTest::newRow("ogg on mobile") << "ogg" << true << AudioQuality::origin << AudioQuality::low;
        QTest::newRow("mp3 on mobile") << "mp3" << true << AudioQuality::origin << AudioQuality::low;
        QTest::newRow("flac on wifi") << "flac" << false << AudioQuality::higher << AudioQuality::higher;
        // The suffix is compared with its case, so OGG misses the ogg rule and keeps origin.
        QTest::newRow("capital OGG is not ogg") << "OGG" << false << AudioQuality::origin << AudioQuality::origin;
    }

    void streamQualityByNetwork()
    {
        QFETCH(QString, suffix);
        QFETCH(bool, mobile);
        QFETCH(AudioQuality, wifi);
        QFETCH(AudioQuality, expected);
        TransformSettings transform;
        transform.ngOnlineAudioQuality = AudioQuality::low;
        transform.wifiOnlineAudioQuality = wifi;
        QueueItem item;
        item.suffix = suffix;
        const auto connectivity = mobile ? ConnectivityType::mobile : ConnectivityType::wifi;
        QCOMPARE(item.streamQuality(transform, connectivity), expected);
    }

    void localAudioFile_data()
    {
        QTest::addColumn<QString>("cachedFilePath");   // null: none; "<abs>" prefix: under the test root
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("mobile");
        QTest::addColumn<QStringList>("existing");     // files in the song cache
        QTest::addColumn<QString>("expected");         // in the song cache, or "<abs>…"

        const QString id = QStringLiteral("s%2F1");   // the stem of the id "s/1"
        // Both files exist here, so this row shows that the download is preferred to the cached
        // copy.
        QTest::newRow("downloaded file") << "<abs>/dl/song.flac" << "flac" << false
                                         << QStringList{id + ".flac"} << "<abs>/dl/song.flac";
        QTest::newRow("relative cached path lies in the song cache") << "kept.ogg" << "flac" << false
                                                                    << QStringList{"kept.ogg"} << "kept.ogg";
        QTest::newRow("missing download falls through") << "<abs>/dl/gone.flac" << "flac" << false
                                                        << QStringList{id + ".flac"} << id + ".flac";
        QTest::newRow("suffix is the transcode format") << QString() << "mp3" << true << QStringList{} << id + ".mp3";
        // On ethernet the original quality would be asked for, but an mp3 already on disk is used
        // before a flac that would still have to be fetched.
        QTest::newRow("transcoded file exists") << QString() << "flac" << false << QStringList{id + ".mp3"} << id + ".mp3";
        // When no file exists the answer is the path where one would be stored: the original
        // suffix at original quality, the transcode format otherwise.
        QTest::newRow("nothing yet, original quality") << QString() << "flac" << false << QStringList{} << id + ".flac";
        QTest::newRow("nothing yet, transcoded on mobile") << QString() << "flac" << true << QStringList{} << id + ".mp3";
    }

    void localAudioFile()
    {
        QFETCH(QString, cachedFilePath);
        QFETCH(QString, suffix);
        QFETCH(bool, mobile);
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);

        test::TempAppFolder root;
        const QDir songs(audioCacheSongsFolder());
        // Dropping the five characters of "<abs>" turns "<abs>/dl/song.flac" into the root
        // followed by /dl/song.flac. Other names are placed in the song cache.
        const auto place = [&](const QString& p) {
            return p.startsWith("<abs>") ? root.root() + p.mid(5) : songs.filePath(p);
        };
        for (const QString& f : existing)
            touch(songs.filePath(f));
        // The download is created only in the row that expects it back, so gone.flac stays missing
        // and the lookup has to fall through.
        if (cachedFilePath.startsWith("<abs>") && expected == cachedFilePath)
            touch(place(cachedFilePath));

        QueueItem item;
        item.id = QStringLiteral("s/1");
        item.suffix = suffix;
        // A relative path is handed over as it is, because resolving it against the song cache is
        // the item's own task.
        if (!cachedFilePath.isNull())
            item.cachedFilePath = cachedFilePath.startsWith("<abs>") ? place(cachedFilePath) : cachedFilePath;
        TransformSettings transform;   // mp3 transcoding, standard on mobile, origin otherwise
        const auto connectivity = mobile ? ConnectivityType::mobile : ConnectivityType::ethernet;
        QCOMPARE(item.cachedAudioPath(transform, connectivity), place(expected));
    }

    void cacheStemsStayInTheFolder()
    {
        // Dots, slashes and backslashes are escaped, so an id cannot lead to another folder. The
        // percent sign is escaped as well, which keeps an id that already contains "%2F" apart
        // from one with a real slash.
        QCOMPARE(cacheFileStem(QStringLiteral("jellyfin_s_d_../../x.y%")), QStringLiteral("jellyfin_s_d_%2E%2E%2F%2E%2E%2Fx%2Ey%25"));
        QCOMPARE(cacheFileStem(QStringLiteral("a\\b")), QStringLiteral("a%5Cb"));
    }
};

QTEST_GUILESS_MAIN(TestQueueItem)
#include "tst_queue_item.moc"
