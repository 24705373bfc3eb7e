/*
 * Checks how Jellyfin and Emby JSON items become songs, albums, artists, playlists and folders.
 * Both servers send the same item shape, so tests pass one item through the readers for each and
 * compare the records, mostly with an emby flag and for albums with a separate function. The
 * tables cover rounding of times and bit rates, the choice of lyric stream, and the order in which
 * cover pictures are tried. The last test lists the missing or mistyped keys that must end in a
 * ReadError.
 */
#include "model/jellyfin/jellyfin_readers.h"
#include "model/read_error.h"

#include <QJsonDocument>
#include <QtTest>

using namespace velorin;

namespace {

// A broken fixture aborts the run here, so malformedItemsFail cannot pass because of a JSON typo
// that left an empty object.
QJsonObject obj(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonObject object = QJsonDocument::fromJson(json, &error).object();
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", json.constData());
    return object;
}

// An audio item with the given extra keys spliced in (they win over the defaults by coming last).
QJsonObject song(const QByteArray& extra = {}, const QByteArray& sources = R"([{"Id":"abc","Bitrate":320000}])")
{
    // The media sources are a parameter of their own because many rows vary them. The extra text
    // is written as bare "key":value pairs without braces or a leading comma, since both are added
    // here. The line break inside the raw string is ordinary JSON whitespace.
    QByteArray json = R"({"Id":"s1","Name":"Song","Album":"Al","AlbumId":"al1","AlbumPrimaryImageTag":"tag1",
        "Type":"Audio","UserData":{"IsFavorite":false,"PlayCount":0},"MediaSources":)" + sources;
    if (!extra.isEmpty())
        json += "," + extra;
    return obj(json + "}");
}

// The readers use this time when an item says it is a favourite without saying since when, or when
// a creation date is missing or unreadable.
const ManualClock kClock(QDateTime(QDate(2024, 6, 1), QTime(12, 0)));

} // namespace

class TestJellyfinReaders : public QObject {
    Q_OBJECT
private slots:
    void roundedUpNumbers_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QByteArray>("sources");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<qint64>("bitRate");
        const QByteArray source = R"([{"Id":"abc","Bitrate":320001}])";
        // A second has 10000000 ticks, so 2150000001 ticks is 215.0000001 seconds and rounds up to
        // 216. The bit rate 320001 likewise becomes 321 after division by 1000. The tick count is
        // also above 2147483647, so it would not fit in 32 bits.
        QTest::newRow("one tick over") << QByteArray(R"("RunTimeTicks":2150000001)") << source << qint64(216) << qint64(321);
        QTest::newRow("exact seconds") << QByteArray(R"("RunTimeTicks":2150000000)") << source << qint64(215) << qint64(321);
        // Numbers may arrive with a fraction. Half a tick past 215 seconds still rounds up to 216,
        // while 320000.0 is exact and stays 320.
        QTest::newRow("real ticks and bit rate")
            << QByteArray(R"("RunTimeTicks":2150000000.5)") << QByteArray(R"([{"Bitrate":320000.0}])") << qint64(216)
            << qint64(320);
        // The media source is present but empty, and the missing numbers read as 0 instead of
        // failing.
        QTest::newRow("absent") << QByteArray() << QByteArray("[{}]") << qint64(0) << qint64(0);
    }
    void roundedUpNumbers()
    {
        QFETCH(QByteArray, extra);
        QFETCH(QByteArray, sources);
        QFETCH(qint64, duration);
        QFETCH(qint64, bitRate);
        const Song s = parseJellyfinSong(song(extra, sources), "sec", "srv");
        QCOMPARE(s.duration, duration);
        QCOMPARE(s.bitRate, bitRate);
    }

    void mediaSourceAndLyric_data()
    {
        QTest::addColumn<QByteArray>("sources");
        QTest::addColumn<QString>("mediaSourceId");
        QTest::addColumn<std::optional<QString>>("lyric");
        // The index of the lrc subtitle stream is appended to the media source id after a comma,
        // giving "abc,2". The audio stream is passed over, and lyric stays empty because the item
        // holds no lyric text.
        QTest::newRow("lrc stream") << QByteArray(R"([{"Id":"abc","MediaStreams":[{"Type":"Audio","Index":0},
            {"Type":"Subtitle","Codec":"lrc","Index":2}]}])")
                                    << "abc,2" << std::optional<QString>();
        QTest::newRow("no stream") << QByteArray(R"([{"Id":"abc"}])") << "abc" << std::optional<QString>();
        // With no media source, the id is still set, but to an empty string. The test wraps the
        // expected value in an optional, so a missing value would fail the comparison.
        QTest::newRow("no media source") << QByteArray("[]") << "" << std::optional<QString>();
        // Here the stream carries the lyric itself in Extradata. That text goes into lyric, and
        // the index 4 is not appended to the id.
        QTest::newRow("embedded lyric is not a stream index")
            << QByteArray(R"([{"Id":"abc","MediaStreams":[{"Type":"Subtitle","Title":"Lyrics","Codec":"lrc","Index":4,
                "Extradata":"[00:01.000] la"}]}])")
            << "abc" << std::optional<QString>("[00:01.000] la");
        // Two lrc streams qualify, and the later one replaces the earlier, so the index is 5 and
        // not 2.
        QTest::newRow("later stream wins") << QByteArray(R"([{"Id":"abc","MediaStreams":[
            {"Type":"Subtitle","Codec":"lrc","Index":2},{"Type":"Subtitle","Codec":"lrc","Index":5}]}])")
                                           << "abc,5" << std::optional<QString>();
    }
    void mediaSourceAndLyric()
    {
        QFETCH(QByteArray, sources);
        QFETCH(QString, mediaSourceId);
        QFETCH(std::optional<QString>, lyric);
        const Song s = parseJellyfinSong(song({}, sources), "sec", "srv");
        QCOMPARE(s.mediaSourceId, std::optional<QString>(mediaSourceId));
        QCOMPARE(s.lyric, lyric);
    }

    void playCount_data()
    {
        QTest::addColumn<QByteArray>("userData");
        QTest::addColumn<qint64>("playCount");
        // An item marked as played counts as at least one play even when its counter is 0.
        QTest::newRow("played once") << QByteArray(R"({"PlayCount":0,"Played":true})") << qint64(1);
        QTest::newRow("count wins") << QByteArray(R"({"PlayCount":3,"Played":false})") << qint64(3);
        // An empty UserData object is enough for a song, whereas an album also needs IsFavorite
        // inside it.
        QTest::newRow("never") << QByteArray(R"({})") << qint64(0);
    }
    void playCount()
    {
        QFETCH(QByteArray, userData);
        QFETCH(qint64, playCount);
        // The helper already supplies a UserData key. This one comes later in the text, so it is
        // the one the reader sees.
        QCOMPARE(parseJellyfinSong(song("\"UserData\":" + userData), "", "srv").playCount, playCount);
    }

    void songFieldsAndKinds()
    {
        const QJsonObject item = song(R"("IsFolder":false,"ArtistItems":[{"Name":"A1","Id":"a1"},{"Id":"a2"}],
            "AlbumArtists":[{"Name":"AA","Id":"aa"}],"ProductionYear":2001,"PlaylistItemId":"e9",
            "DateCreated":"2024-01-02T03:04:05.000Z","UserData":{"IsFavorite":true,"PlayCount":2,
            "LastPlayedDate":"2024-02-03T04:05:06Z"})",
                                      R"([{"Id":"abc","Size":1234,"Container":"flac","Path":"/m/a.flac"}])");
        const Song jellyfin = parseJellyfinSong(item, "sec", "srv", false, kClock);
        QCOMPARE(jellyfin.serverType, QString("jellyfin"));
        QCOMPARE(jellyfin.sectionId, QString("sec"));
        QCOMPARE(jellyfin.serverId, QString("srv"));
        // The album's id and picture tag come from the helper's defaults, since this item names no
        // picture of its own.
        QCOMPARE(jellyfin.coverArtId, std::optional<QString>("Items/al1/Images/Primary?tag=tag1"));
        // An artist entry without a name is kept as "null" rather than dropped. Names and ids are
        // matched by position, so dropping it would pair "a2" with the wrong name.
        QCOMPARE(jellyfin.artists, QStringList({"A1", "null"}));
        QCOMPARE(jellyfin.artistIds, QStringList({"a1", "a2"}));
        QCOMPARE(jellyfin.albumArtists, QStringList({"AA"}));
        // IsFavorite is a plain yes or no, so the time of the star is taken from the clock.
        QCOMPARE(jellyfin.starred, std::optional<QDateTime>(kClock.now()));
        QCOMPARE(jellyfin.discNumber, std::optional<qint64>(1));
        QCOMPARE(jellyfin.track, std::optional<qint64>(1));
        QCOMPARE(jellyfin.year, std::optional<qint64>(2001));
        QCOMPARE(jellyfin.size, qint64(1234));
        QCOMPARE(jellyfin.suffix, std::optional<QString>("flac"));
        QCOMPARE(jellyfin.path, std::optional<QString>("/m/a.flac"));
        QCOMPARE(jellyfin.removeId, std::optional<QString>("e9"));
        QCOMPARE(jellyfin.type, QString("Audio"));
        // Dates are compared in UTC, which makes the check independent of the machine's time zone.
        QCOMPARE(jellyfin.createTime->toUTC(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
        QCOMPARE(jellyfin.lastPlayTime->toUTC(), QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6), Qt::UTC));
        QVERIFY(jellyfin.titleAlpha.has_value());

        // The same item read with the emby flag gets another server type but keeps the same cover
        // path.
        const Song emby = parseJellyfinSong(item, "sec", "srv", true, kClock);
        QCOMPARE(emby.serverType, QString("emby"));
        QCOMPARE(emby.coverArtId, jellyfin.coverArtId);
    }

    void albums()
    {
        const QJsonObject item = obj(R"({"Id":"al1","Name":"Album","PrimaryImageItemId":"img","ChildCount":14,
            "RunTimeTicks":30000000001,"UserData":{"IsFavorite":true}})");
        const Album jellyfin = parseJellyfinAlbum(item, "sec", "srv", kClock);
        QCOMPARE(jellyfin.serverType, QString("jellyfin"));
        // The item names a picture holder, PrimaryImageItemId, but no tag to go with it, so the
        // album has no cover.
        QCOMPARE(jellyfin.coverArtId, QString());
        QCOMPARE(jellyfin.year, qint64(1970));
        QCOMPARE(jellyfin.songCount, qint64(14));
        // The 30000000001 ticks are just over 3000 seconds, and the duration is rounded up to
        // 3001.
        QCOMPARE(jellyfin.duration, qint64(3001));
        QCOMPARE(jellyfin.createdTime, kClock.now());
        QCOMPARE(jellyfin.starred, std::optional<QDateTime>(kClock.now()));

        const Album emby = parseEmbyAlbum(item, "sec", "srv", kClock);
        QCOMPARE(emby.serverType, QString("emby"));
        QCOMPARE(emby.coverArtId, QString());
        QVERIFY(!parseEmbyAlbum(obj(R"({"Id":"al2","UserData":{"IsFavorite":false}})"), "", "srv").starred);
    }

    // A cover is the picture the server named with its tag, never a guess from an item id.
    void picturesTheServerNamed_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("picture");  // "" for none
        // Each row's item goes through the song, artist and album readers, so this shared ending
        // supplies what they require between them: MediaSources for songs and IsFavorite for
        // albums.
        const QByteArray data = R"("UserData":{"IsFavorite":false},"MediaSources":[])";
        // Just the Primary tag counts; the Thumb tag beside it is ignored.
        QTest::newRow("own picture") << QByteArray(R"({"Id":"x1","Name":"N","ImageTags":{"Primary":"t1","Thumb":"t2"},)" + data + "}")
                                     << "Items/x1/Images/Primary?tag=t1";
        // Both pictures are usable here, and the item's own comes first.
        QTest::newRow("own picture before the album's")
            << QByteArray(R"({"Id":"x1","Name":"N","ImageTags":{"Primary":"t1"},"AlbumId":"al1","AlbumPrimaryImageTag":"ta",)" + data + "}")
            << "Items/x1/Images/Primary?tag=t1";
        QTest::newRow("the album's") << QByteArray(R"({"Id":"x1","Name":"N","ImageTags":{},"AlbumId":"al1","AlbumPrimaryImageTag":"ta",)" + data + "}")
                                     << "Items/al1/Images/Primary?tag=ta";
        // The picture belongs to another item, so the path uses that item's id, h1, together with
        // the tag sent for it.
        QTest::newRow("the item holding it")
            << QByteArray(R"({"Id":"x1","Name":"N","PrimaryImageItemId":"h1","PrimaryImageTag":"th",)" + data + "}")
            << "Items/h1/Images/Primary?tag=th";
        // Id and tag are percent-encoded, so the space becomes %20 and the ampersand %26. Left as
        // it is, the ampersand would end the tag parameter in the query.
        QTest::newRow("tags are encoded") << QByteArray(R"({"Id":"x 1","Name":"N","ImageTags":{"Primary":"a&b"},)" + data + "}")
                                          << "Items/x%201/Images/Primary?tag=a%26b";
        QTest::newRow("only other pictures") << QByteArray(R"({"Id":"x1","Name":"N","ImageTags":{"Backdrop":"t2"},)" + data + "}") << "";
        QTest::newRow("no tags") << QByteArray(R"({"Id":"x1","Name":"N",)" + data + "}") << "";
        QTest::newRow("an album without its tag") << QByteArray(R"({"Id":"x1","Name":"N","AlbumId":"al1",)" + data + "}") << "";
        QTest::newRow("a holder without its tag")
            << QByteArray(R"({"Id":"x1","Name":"N","PrimaryImageItemId":"h1",)" + data + "}") << "";
        // An empty tag is treated like a missing one.
        QTest::newRow("an empty tag") << QByteArray(R"({"Id":"x1","Name":"N","ImageTags":{"Primary":""},)" + data + "}") << "";
    }
    void picturesTheServerNamed()
    {
        QFETCH(QByteArray, item);
        QFETCH(QString, picture);
        const QJsonObject o = obj(item);
        // Songs and artists express "no picture" as an empty optional, while albums use a plain
        // string. The column holds a string, so it is converted for the first two and compared
        // directly for albums further down.
        const std::optional<QString> expected = picture.isEmpty() ? std::nullopt : std::optional<QString>(picture);
        for (const bool emby : {false, true}) {
            QCOMPARE(parseJellyfinSong(o, "", "srv", emby, kClock).coverArtId, expected);
            QCOMPARE(parseJellyfinArtist(o, "", "srv", emby, kClock).artistImageUrl, expected);
        }
        QCOMPARE(parseJellyfinAlbum(o, "", "srv", kClock).coverArtId, picture);
        QCOMPARE(parseEmbyAlbum(o, "", "srv", kClock).coverArtId, picture);
    }

    void artistsPlaylistsFolders()
    {
        const Artist starred = parseJellyfinArtist(obj(R"({"Id":"ar","Name":"Beta","AlbumCount":2,"SongCount":9,
            "Overview":"bio","UserData":{"IsFavorite":true}})"), "sec", "srv", true, kClock);
        QCOMPARE(starred.serverType, QString("emby"));
        QCOMPARE(starred.indexType, QString("B"));
        QCOMPARE(starred.songCount, std::optional<qint64>(9));
        QCOMPARE(starred.biography, std::optional<QString>("bio"));
        QCOMPARE(starred.starred, std::optional<QDateTime>(kClock.now()));
        // An artist may come without UserData and then simply is not starred. An album without it
        // is an error.
        QVERIFY(!parseJellyfinArtist(obj(R"({"Id":"ar","Name":"A"})"), "", "srv").starred);

        // The unreadable DateCreated does not fail the read: the creation time falls back to the
        // clock, and the update time stays invalid. The duration shows rounding up once more, as
        // 10000001 ticks become 2 seconds.
        const Playlist playlist = parseJellyfinPlaylist(obj(R"({"Id":"p1","Name":"Mix","ChildCount":3,
            "RunTimeTicks":10000001,"DateCreated":"bad"})"), "ann", "sec", "srv", false, kClock);
        QCOMPARE(playlist.serverType, QString("jellyfin"));
        QCOMPARE(playlist.owner, QString("ann"));
        QCOMPARE(playlist.duration, qint64(2));
        QCOMPARE(playlist.songCount, qint64(3));
        QCOMPARE(playlist.createTime, kClock.now());
        QVERIFY(!playlist.updateTime.isValid());
        QVERIFY(!playlist.isPublic);
        // The change time comes from fields the servers define; "DateLastSaved" is none of them.
        const auto changed = [](const char* json) {
            return parseJellyfinPlaylist(obj(json), "ann", "sec", "srv", false, kClock).updateTime;
        };
        // DateLastMediaAdded takes precedence over DateCreated as the time of the last change.
        QCOMPARE(changed(R"({"Name":"M","RunTimeTicks":0,"DateCreated":"2024-01-02T03:04:05Z","DateLastMediaAdded":"2024-03-01T00:00:00Z"})"),
                 QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC));
        // DateLastSaved is later than DateCreated but is ignored, so the creation date is used.
        QCOMPARE(changed(R"({"Name":"M","RunTimeTicks":0,"DateCreated":"2024-01-02T03:04:05Z","DateLastSaved":"2024-05-01T00:00:00Z"})"),
                 QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
        // Without a usable date, the update time is left invalid; unlike the creation time, it
        // does not take the clock's value.
        QVERIFY(!changed(R"({"Name":"M","RunTimeTicks":0,"DateLastSaved":"2024-05-01T00:00:00Z"})").isValid());

        const Folder folder = parseJellyfinFolder(obj(R"({"Id":"f1","Name":"Rock","IsFolder":true})"), "sec", "srv");
        QCOMPARE(folder.serverType, QString("emby"));
        QCOMPARE(folder.title, QString("Rock"));
        // The item has no Path key, so the folder's name serves as its path.
        QCOMPARE(folder.path, QString("Rock"));
    }

    void malformedItemsFail_data()
    {
        // This number picks the reader in the switch of malformedItemsFail: 0 song, 1 album, 2
        // artist, 3 playlist, and other values folder. A row for a new reader needs its own case,
        // or it would run the folder reader.
        QTest::addColumn<int>("reader");
        QTest::addColumn<QByteArray>("json");
        // MediaSources is supplied, even though empty, so the missing UserData is what makes this
        // read fail. The next row swaps the two.
        QTest::newRow("song without UserData") << 0 << QByteArray(R"({"Id":"s","MediaSources":[]})");
        QTest::newRow("song without MediaSources") << 0 << QByteArray(R"({"Id":"s","UserData":{}})");
        // Ticks sent as text are refused, even when the text looks like a number.
        QTest::newRow("song with text ticks")
            << 0 << QByteArray(R"({"Id":"s","UserData":{},"MediaSources":[],"RunTimeTicks":"5"})");
        QTest::newRow("song with text year")
            << 0 << QByteArray(R"({"Id":"s","UserData":{},"MediaSources":[],"ProductionYear":"2001"})");
        QTest::newRow("album without UserData") << 1 << QByteArray(R"({"Id":"a"})");
        // UserData is present but empty, which a song accepts and an album does not.
        QTest::newRow("album without IsFavorite") << 1 << QByteArray(R"({"Id":"a","UserData":{}})");
        QTest::newRow("album without Id") << 1 << QByteArray(R"({"UserData":{"IsFavorite":false}})");
        // The missing UserData is allowed for artists, so the failure comes from the missing name.
        QTest::newRow("artist without name") << 2 << QByteArray(R"({"Id":"a"})");
        QTest::newRow("playlist without name") << 3 << QByteArray(R"({"Id":"p"})");
        QTest::newRow("folder without name") << 4 << QByteArray(R"({"Id":"f","IsFolder":true})");
    }
    void malformedItemsFail()
    {
        QFETCH(int, reader);
        QFETCH(QByteArray, json);
        // The JSON is parsed before the check, so the expected ReadError has to come from the
        // reader and not from the helper.
        const QJsonObject item = obj(json);
        switch (reader) {
        case 0: QVERIFY_THROWS_EXCEPTION(ReadError, parseJellyfinSong(item, "", "srv")); break;
        case 1: QVERIFY_THROWS_EXCEPTION(ReadError, parseJellyfinAlbum(item, "", "srv")); break;
        case 2: QVERIFY_THROWS_EXCEPTION(ReadError, parseJellyfinArtist(item, "", "srv")); break;
        case 3: QVERIFY_THROWS_EXCEPTION(ReadError, parseJellyfinPlaylist(item, "ann", "", "srv")); break;
        default: QVERIFY_THROWS_EXCEPTION(ReadError, parseJellyfinFolder(item, "", "srv")); break;
        }
    }
};

// Starts the tests without a GUI application; the generated moc code that follows needs the
// complete class above it.
QTEST_GUILESS_MAIN(TestJellyfinReaders)
#include "tst_jellyfin_readers.moc"
