/*
 * Checks how JSON objects from a Navidrome server, in its native and its Subsonic form, become
 * songs, albums, artists, genres and playlists. Most cases feed a small literal object to one
 * reader and compare the resulting fields. They settle three matters for each key: what a missing
 * one reads as, which loose forms such as numeric text are accepted, and which values throw
 * ReadError. Where a reader takes a clock, the tests pass a fixed one, so that times filled in
 * from it can be compared exactly.
 */
#include "model/navidrome_readers.h"
#include "model/pinyin.h"
#include "model/read_error.h"
#include "support/local_time.h"

#include <QJsonDocument>
#include <QtTest>

using namespace velorin;

namespace {
// Malformed JSON gives an empty object and no error, so a typo in a literal shows up as missing
// keys in the reader under test.
QJsonObject obj(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}
// The smallest playlist entry used here, and the base the failure cases alter. It has no artist,
// year, track or creation date, so it also shows what their absence reads as.
const char* kTrack = R"({"id":"7","mediaFileId":"abc","title":"T","album":"Al","albumId":"al","starred":false,
    "hasCoverArt":true,"size":100,"duration":123.9,"bitRate":320})";
const QDateTime kNow(QDate(2024, 6, 1), QTime(12, 0), Qt::LocalTime);
}

class TestNavidromeReaders : public QObject {
    Q_OBJECT
private slots:
    void nativeSongIds_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("id");
        QTest::addColumn<std::optional<QString>>("removeId");
        QTest::addColumn<std::optional<QString>>("coverArtId");
        // When mediaFileId is present it becomes the song's id, and the entry's own id "7" is kept
        // as removeId. The cover id is built from the song id, "mf-" and "abc".
        QTest::newRow("playlist track") << kTrack << "abc" << std::optional<QString>("7")
                                        << std::optional<QString>("mf-abc");
        // Without mediaFileId the one id serves as both. The duration is sent as the text "5"
        // here, which is accepted.
        QTest::newRow("plain song without cover")
            << R"({"id":"s1","title":"T","album":"A","albumId":"a","starred":false,"hasCoverArt":false,"size":1,"duration":"5","bitRate":1})"
            << "s1" << std::optional<QString>("s1") << std::optional<QString>();
    }
    void nativeSongIds()
    {
        QFETCH(QString, json);
        QFETCH(QString, id);
        QFETCH(std::optional<QString>, removeId);
        QFETCH(std::optional<QString>, coverArtId);
        const Song song = parseNavidromeSong(QJsonDocument::fromJson(json.toUtf8()).object(), "N");
        QCOMPARE(song.id, id);
        QCOMPARE(song.removeId, removeId);
        QCOMPARE(song.coverArtId, coverArtId);
    }

    void nativeSongFields()
    {
        const Song song = parseNavidromeSong(obj(kTrack), "N");
        QCOMPARE(song.serverType, QString("navidrome"));
        QCOMPARE(song.type, QString("navidrome"));
        // Fractions of a second are cut off, not rounded: 123.9 gives 123.
        QCOMPARE(song.duration, 123);
        // A missing year reads as 1970, while a missing track number stays absent.
        QCOMPARE(song.year, std::optional<qint64>(1970));
        QVERIFY(!song.track);
        QVERIFY(!song.createTime);
        QCOMPARE(song.albumPeak, 0.0);
        QCOMPARE(song.trackGain, 0.0);
        QVERIFY(!song.lyric);

        QJsonObject o = obj(kTrack);
        o["starred"] = true;
        o["starredAt"] = "2024-01-01T10:00:00Z";
        o["createdAt"] = "2024-01-01T10:00:00Z";
        // Gains and peaks may arrive as text or as numbers. Text that is no number, like "loud"
        // below, reads as 0.0 and does not fail the whole song.
        o["rgTrackGain"] = "-7.5";
        o["rgAlbumPeak"] = 0.98;
        o["rgTrackPeak"] = "loud";
        // The start is in milliseconds: 83456 is 1 minute, 23 seconds and 456 ms, hence the stamp
        // [01:23.456]. Each line of the result ends with a newline.
        o["lyrics"] = R"([{"line":[{"start":83456,"value":"v"}]}])";
        const Song rich = parseNavidromeSong(o, "N");
        QVERIFY(test::isLocalTime(*rich.createTime));
        QCOMPARE(rich.starred->toUTC(), QDateTime(QDate(2024, 1, 1), QTime(10, 0), Qt::UTC));
        QCOMPARE(rich.trackGain, -7.5);
        QCOMPARE(rich.albumPeak, 0.98);
        QCOMPARE(rich.trackPeak, 0.0);
        QCOMPARE(rich.lyric, std::optional<QString>("[01:23.456] v\n"));
    }

    void wrongInputFails_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");   // undefined: key removed
        QTest::newRow("title missing") << "title" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("title a number") << "title" << QJsonValue(5);
        // Unlike the duration, the size must be a whole number; 1.5 is refused and not cut to 1.
        QTest::newRow("size a fraction") << "size" << QJsonValue(1.5);
        QTest::newRow("size too large") << "size" << QJsonValue(1e300);
        QTest::newRow("starred a text") << "starred" << QJsonValue("yes");
        QTest::newRow("duration missing") << "duration" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("duration not numeric") << "duration" << QJsonValue("long");
        // Numeric text is accepted for a duration, but this value is far beyond any 64-bit
        // integer, so it must be refused before the conversion.
        QTest::newRow("duration huge") << "duration" << QJsonValue("1e300");
        // Qt's text-to-double conversion accepts "nan", so a successful conversion alone does not
        // prove a usable duration.
        QTest::newRow("duration nan") << "duration" << QJsonValue("nan");
        // This key may be left out, as the base object shows, but when present it must be a
        // number.
        QTest::newRow("playCount a text") << "playCount" << QJsonValue("3");
    }
    void wrongInputFails()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        // The unaltered object parses, so the one key changed here is what makes the reader throw.
        QJsonObject o = obj(kTrack);
        if (value.isUndefined())
            o.remove(key);
        else
            o[key] = value;
        QVERIFY_THROWS_EXCEPTION(ReadError, parseNavidromeSong(o, "N"));
    }

    // Albums keep their times in UTC, whereas the native song reader turns its creation time into
    // local time.
    void albumKeepsUtc()
    {
        const ManualClock clock(kNow);
        const Album album = parseNavidromeAlbum(
            obj(R"({"id":"a1","name":"Vol 2","songCount":3,"duration":61.7,"createdAt":"2024-01-01T10:00:00Z",
                    "starred":true,"starredAt":"2024-02-01T00:00:00Z","rating":"4"})"),
            "N", clock);
        QCOMPARE(album.createdTime.timeSpec(), Qt::UTC);
        QCOMPARE(album.createdTime, QDateTime(QDate(2024, 1, 1), QTime(10, 0), Qt::UTC));
        QCOMPARE(album.starred->timeSpec(), Qt::UTC);
        QCOMPARE(album.duration, 61);
        // A rating sent as the text "4" is read as a number.
        QCOMPARE(album.rating, 4.0);
        // The input names no cover, so the album's own id stands in for it.
        QCOMPARE(album.coverArtId, QString("a1"));
        QCOMPARE(album.year, 1970);
        // With createdAt left out, the creation time comes from the clock, and a missing duration
        // reads as 0.
        const Album bare = parseNavidromeAlbum(obj(R"({"id":"a","name":"n","songCount":0,"starred":false})"), "N", clock);
        QCOMPARE(bare.createdTime, kNow);
        QCOMPARE(bare.duration, 0);
        QVERIFY_THROWS_EXCEPTION(ReadError, parseNavidromeAlbum(obj(R"({"name":"n","songCount":0,"starred":false})"), "N"));
    }

    // Servers up to 0.54 name the album's artist; later ones only its album artist (the names
    // joined for display) and the participants of each role: the album is its album artists',
    // then every other artist its songs credit.
    void albumArtists_data()
    {
        QTest::addColumn<QString>("credits");
        QTest::addColumn<QStringList>("artists");
        QTest::addColumn<QStringList>("artistIds");
        QTest::addColumn<QStringList>("albumArtists");
        QTest::newRow("0.49: artist and album artist")
            << R"("artist":"A","artistId":"ida","albumArtist":"B","albumArtistId":"idb")" << QStringList{"A"}
            << QStringList{"ida"} << QStringList{"B"};
        // A key that is present but empty still counts as naming an artist: the lists hold one
        // empty string and do not fall back to the album artist.
        QTest::newRow("0.49: an empty artist stays")
            << R"("artist":"","artistId":"","albumArtist":"B","albumArtistId":"idb")" << QStringList{""} << QStringList{""}
            << QStringList{"B"};
        // B is credited in both roles with the same id but is listed once, ahead of the featured
        // C.
        QTest::newRow("current: the album artist, then a featured artist")
            << R"("albumArtist":"B","albumArtistId":"idb","participants":{"albumartist":[{"id":"idb","name":"B","missing":false}],
                  "artist":[{"id":"idb","name":"B"},{"id":"idc","name":"C"}]})"
            << QStringList{"B", "C"} << QStringList{"idb", "idc"} << QStringList{"B"};
        // The joined display name must not become an artist of its own; the separate names come
        // from the participants.
        QTest::newRow("current: two album artists under a joined name")
            << R"("albumArtist":"B • C","albumArtistId":"idb","participants":{"albumartist":[{"id":"idb","name":"B"},
                  {"id":"idc","name":"C"}],"artist":[{"id":"idc","name":"C"}]})"
            << QStringList{"B", "C"} << QStringList{"idb", "idc"} << QStringList{"B", "C"};
        QTest::newRow("current: an album artist without participants")
            << R"("albumArtist":"B","albumArtistId":"idb")" << QStringList{"B"} << QStringList{"idb"} << QStringList{"B"};
        // An empty albumArtist does not hide the participants credited in that role.
        QTest::newRow("current: album artists credited only as participants")
            << R"("albumArtist":"","participants":{"albumartist":[{"id":"idx","name":"X"},{"id":"idy","name":"Y"}]})"
            << QStringList{"X", "Y"} << QStringList{"idx", "idy"} << QStringList{"X", "Y"};
        // The credited artists fill the artist lists only; the album artists stay empty.
        QTest::newRow("current: no album artist, the credited artists")
            << R"("participants":{"artist":[{"id":"idc","name":"C"},{"id":"idd","name":"D"}]})" << QStringList{"C", "D"}
            << QStringList{"idc", "idd"} << QStringList{};
        QTest::newRow("no artist at all") << R"("participants":{})" << QStringList{} << QStringList{} << QStringList{};
    }
    // A song: every artist credited with a role where the server sends the credits (the native
    // "participants", OpenSubsonic's "artists"), else the one artist it names.
    void songArtists_data()
    {
        // Chooses the reader: true for the native one, false for the Subsonic one.
        QTest::addColumn<bool>("native");
        QTest::addColumn<QString>("credits");
        QTest::addColumn<QStringList>("artists");
        QTest::addColumn<QStringList>("artistIds");
        QTest::addColumn<QStringList>("albumArtists");
        QTest::newRow("0.49: the named artist") << true << R"("artist":"A","artistId":"ida","albumArtist":"B","albumArtistId":"idb")"
                                                << QStringList{"A"} << QStringList{"ida"} << QStringList{"B"};
        // Only the artist role feeds the song's artists, so the composer Z appears in none of the
        // lists.
        QTest::newRow("current: two artists under a joined name")
            << true
            << R"("artist":"A • C","artistId":"ida","albumArtist":"B","albumArtistId":"idb","participants":{
                  "artist":[{"id":"ida","name":"A","missing":false},{"id":"idc","name":"C","missing":false}],
                  "albumartist":[{"id":"idb","name":"B","missing":false}],"composer":[{"id":"idz","name":"Z"}]})"
            << QStringList{"A", "C"} << QStringList{"ida", "idc"} << QStringList{"B"};
        // A participants object without an artist role is treated like none at all, and the named
        // artist is used.
        QTest::newRow("current: no credits of a role, the named one")
            << true << R"("artist":"A","artistId":"ida","albumArtist":"B","albumArtistId":"idb","participants":{"composer":[]})"
            << QStringList{"A"} << QStringList{"ida"} << QStringList{"B"};
        QTest::newRow("subsonic: the named artist") << false << R"("artist":"A","artistId":"ida")" << QStringList{"A"}
                                                    << QStringList{"ida"} << QStringList{};
        QTest::newRow("opensubsonic: every artist") << false
                                                    << R"("artist":"A • C","artistId":"ida","artists":[{"id":"ida","name":"A"},
                                                          {"id":"idc","name":"C"}],"displayArtist":"A • C")"
                                                    << QStringList{"A", "C"} << QStringList{"ida", "idc"} << QStringList{};
    }
    void songArtists()
    {
        QFETCH(bool, native);
        QFETCH(QString, credits);
        QFETCH(QStringList, artists);
        QFETCH(QStringList, artistIds);
        QFETCH(QStringList, albumArtists);
        // The fixed part ends in a comma, so the credits of a row must be one or more complete
        // key-value pairs without outer braces.
        const QByteArray json = R"({"id":"s","title":"t","album":"a","albumId":"al","hasCoverArt":false,"size":1,"duration":1,"bitRate":1,)"
            + credits.toUtf8() + "}";
        const Song song = native ? parseNavidromeSong(obj(json.constData()), "N")
                                 : parseNavidromeSubsonicSong(obj(json.constData()), "N", ManualClock(kNow));
        QCOMPARE(song.artists, artists);
        QCOMPARE(song.artistIds, artistIds);
        // The Subsonic rows leave this column empty, and it is compared for native songs alone.
        if (native)
            QCOMPARE(song.albumArtists, albumArtists);
    }

    void albumArtists()
    {
        QFETCH(QString, credits);
        QFETCH(QStringList, artists);
        QFETCH(QStringList, artistIds);
        QFETCH(QStringList, albumArtists);
        const QByteArray json = R"({"id":"a","name":"n","songCount":1,)" + credits.toUtf8() + "}";
        const Album album = parseNavidromeAlbum(obj(json.constData()), "N", ManualClock(kNow));
        QCOMPARE(album.artists, artists);
        QCOMPARE(album.artistIds, artistIds);
        QCOMPARE(album.albumArtists, albumArtists);
        // The sort key is taken from the names joined without a separator, so B and C sort as
        // "BC".
        QCOMPARE(album.artistAlpha, pinyinSortKey(artists.join(QString())));
        // A participant must be an object with its own fields; a bare name in the list throws.
        QVERIFY_THROWS_EXCEPTION(
            ReadError, parseNavidromeAlbum(obj(R"({"id":"a","name":"n","songCount":1,"participants":{"artist":["C"]}})"), "N"));
    }

    void subsonicApiObjects()
    {
        const ManualClock clock(kNow);
        const Song song = parseNavidromeSubsonicSong(obj(R"({"id":"1","artist":"A","title":"x","played":"2024-01-01T00:00:00Z"})"), "N", clock);
        // A missing track number reads as 1 here, where the native reader leaves it absent. A
        // missing disc number is absent in this form too.
        QCOMPARE(song.track, std::optional<qint64>(1));
        QVERIFY(!song.discNumber);
        // An artist named without an id leaves the id list empty, so the two lists need not be
        // equally long.
        QCOMPARE(song.artists, QStringList{"A"});
        QVERIFY(song.artistIds.isEmpty());
        // No creation date was sent, so the clock's time is used.
        QCOMPARE(song.createTime, std::optional<QDateTime>(kNow));
        QVERIFY(song.lastPlayTime);

        const Artist artist = parseNavidromeArtist(obj(R"({"id":"r","name":"爱","albumCount":2})"), "N");
        // A name in Chinese characters is filed under "#", not under the first letter of its
        // pinyin.
        QCOMPARE(artist.indexType, QString("#"));
        QVERIFY_THROWS_EXCEPTION(ReadError, parseNavidromeArtist(obj(R"({"id":"r","name":"x","albumCount":"2"})"), "N"));

        const Genre genre = parseNavidromeGenre(obj(R"({"value":"Jazz","songCount":4,"albumCount":1})"), "N");
        // The object has no id of its own; its value serves as both id and title. The counts,
        // however, are required, as the throwing call below shows.
        QCOMPARE(genre.itemId, QString("Jazz"));
        QCOMPARE(genre.title, QString("Jazz"));
        QVERIFY_THROWS_EXCEPTION(ReadError, parseNavidromeGenre(obj(R"({"value":"Jazz"})"), "N"));
    }

    // Newer servers drop keys whose value is empty; the records read them as false, 0 or none.
    void emptyKeysLeftOut()
    {
        const Song song = parseNavidromeSong(
            obj(R"({"id":"s","title":"T","album":"Al","albumId":"al","hasCoverArt":false,"size":1,"duration":2,"bitRate":3})"),
            "N");
        QVERIFY(!song.starred);
        const Album album = parseNavidromeAlbum(obj(R"({"id":"a","name":"n","songCount":3})"), "N");
        QVERIFY(!album.starred);
        QVERIFY(album.artists.isEmpty());
        QVERIFY(album.artistIds.isEmpty());
        const Artist native = parseNavidromeNativeArtist(obj(R"({"id":"r","name":"New"})"), "N");
        QCOMPARE(native.albumCount, 0);
        // Left-out counts and sizes read as a present 0, not as absent.
        QCOMPARE(native.songCount, std::optional<qint64>(0));
        QCOMPARE(native.size, std::optional<double>(0.0));
        QVERIFY(!native.starred);
        QCOMPARE(parseNavidromeArtist(obj(R"({"id":"r","name":"x"})"), "N").albumCount, 0);
    }

    // Leaving a key out is allowed, but that leniency does not extend to a wrong type: each of
    // these keys may be missing, yet throws when its value has the wrong form. For size the wrong
    // form is a boolean, since numeric text is accepted there.
    void leftOutKeysStillTyped_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("albumCount a text") << "albumCount" << QJsonValue("2");
        QTest::newRow("songCount a text") << "songCount" << QJsonValue("9");
        QTest::newRow("size a boolean") << "size" << QJsonValue(true);
        QTest::newRow("starred a text") << "starred" << QJsonValue("no");
    }
    void leftOutKeysStillTyped()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject artist = obj(R"({"id":"r","name":"New"})");
        artist[key] = value;
        QVERIFY_THROWS_EXCEPTION(ReadError, parseNavidromeNativeArtist(artist, "N"));
    }

    void nativeArtistAndPlaylist()
    {
        const Artist artist = parseNavidromeNativeArtist(
            obj(R"({"id":"r","name":"beatles","albumCount":2,"size":"1024","starred":false,"songCount":9})"), "N");
        // The index letter is the first letter of the name in upper case, so "beatles" goes under
        // "B".
        QCOMPARE(artist.indexType, QString("B"));
        QCOMPARE(artist.size, std::optional<double>(1024.0));
        QCOMPARE(artist.songCount, std::optional<qint64>(9));
        // Unlike the song count, a play count that was not sent stays absent and does not become
        // 0.
        QVERIFY(!artist.playCount);

        const ManualClock clock(kNow);
        const Playlist playlist = parseNavidromePlaylist(
            obj(R"({"id":"p","name":"Smart","duration":99.9,"songCount":2,"ownerName":"me","public":false,
                    "rules":{"all":[{"is":{"loved":true}}]},"updatedAt":"2024-01-01T00:00:00Z"})"),
            "N", clock);
        QCOMPARE(playlist.duration, 99);
        QVERIFY(!playlist.isPublic);
        // The rules arrive as a nested object and are kept as compact JSON text, without added
        // spaces.
        QCOMPARE(playlist.rules, std::optional<QString>(R"({"all":[{"is":{"loved":true}}]})"));
        // Only updatedAt was sent, so the creation time is the clock's while the update time is
        // read from the text.
        QCOMPARE(playlist.createTime, kNow);
        QVERIFY(playlist.updateTime != kNow);
        // The public flag must be a real boolean; the text "no" throws and is not taken for false.
        QVERIFY_THROWS_EXCEPTION(ReadError,
                                 parseNavidromePlaylist(obj(R"({"id":"p","name":"x","duration":1,"songCount":2,"ownerName":"me","public":"no"})"), "N"));
    }
};

QTEST_GUILESS_MAIN(TestNavidromeReaders)
#include "tst_navidrome_readers.moc"
