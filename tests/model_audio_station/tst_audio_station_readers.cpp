/*
 * Checks how Audio Station JSON entries become songs, albums, artists, playlists and folders. The
 * helpers build entries from JSON text, the readers turn them into records, and the tests compare
 * fields or expect a ReadError. Much of it concerns ids derived from names by MD5, which let a
 * song, its album and its artists refer to each other. The rest pins down which missing or odd
 * values get a default and which make the read fail.
 */
#include "base/md5_hex.h"
#include "model/audio_station/audio_station_readers.h"
#include "model/read_error.h"

#include <QJsonDocument>
#include <QtTest>

using namespace velorin;

namespace {

// Stops the whole run on malformed JSON. Otherwise a typo in a fixture would yield an empty
// object, and a test that expects ReadError could pass for the wrong reason.
QJsonObject obj(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonObject object = QJsonDocument::fromJson(json, &error).object();
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", json.constData());
    return object;
}

// A song entry whose tag, audio and rating blocks are given as JSON texts ("" leaves a block out).
QJsonObject song(const QByteArray& tag = R"({"album":"Blue","artist":"Ann"})", const QByteArray& audio = "{}",
                 const QByteArray& rating = R"({"rating":0})")
{
    // Blocks are joined as text, and a comma goes in just when something precedes it. So song("")
    // gives additional the song_audio and song_rating blocks with no leading comma.
    QByteArray additional;
    if (!tag.isEmpty())
        additional += R"("song_tag":)" + tag;
    if (!audio.isEmpty())
        additional += (additional.isEmpty() ? "" : ",") + QByteArray(R"("song_audio":)") + audio;
    if (!rating.isEmpty())
        additional += (additional.isEmpty() ? "" : ",") + QByteArray(R"("song_rating":)") + rating;
    return obj(R"({"id":"music_1","title":"One","path":"/music/1.mp3","type":"file","additional":{)" + additional + "}}");
}

// No time zone is given, so this is noon local time. Tests that check a time fallback pass this
// clock to the reader; the others leave the argument out.
const ManualClock kClock(QDateTime(QDate(2024, 6, 1), QTime(12, 0)));

} // namespace

class TestAudioStationReaders : public QObject {
    Q_OBJECT
private slots:
    void albumIdsAreTheNameDigest()
    {
        const Song first = parseAudioStationSong(song(R"({"album":"Blue","artist":"Ann","album_artist":"X"})"), 0, "S1");
        // This song names no artist, yet it must get the same album id as the first, because the
        // id is computed from the album name alone.
        const Song second = parseAudioStationSong(song(R"({"album":"Blue"})"), 1, "S1");
        const Album album = parseAudioStationAlbum(obj(R"({"name":"Blue","display_artist":"X"})"), "S1");
        QCOMPARE(first.albumId, md5Hex("Blue"));
        // The digest is also spelled out, so a change inside md5Hex is noticed even though it
        // would alter both sides of the other comparisons alike.
        QCOMPARE(first.albumId, QStringLiteral("9594eec95be70e7b1710f730fdda33d9"));
        QCOMPARE(second.albumId, first.albumId);
        QCOMPARE(album.id, first.albumId);
        // The cover id is the plain album name, not its digest.
        QCOMPARE(album.coverArtId, QStringLiteral("Blue"));
        // The song's album artist meets the album's artist through the same digest.
        QCOMPARE(album.artists, QStringList{"X"});
        QCOMPARE(album.artistIds, QStringList{md5Hex("X")});
        QCOMPARE(first.albumArtistIds, album.albumArtistIds);
        QCOMPARE(first.artistIds, QStringList{md5Hex("Ann")});
        // A missing artist leaves both lists empty; no digest of an empty string is added.
        QVERIFY(second.artists.isEmpty() && second.artistIds.isEmpty());
        QCOMPARE(first.serverType, QStringLiteral("audioStation"));
        QCOMPARE(first.sectionId, QStringLiteral("default"));
        QCOMPARE(album.serverId, QStringLiteral("S1"));
    }

    void albumArtistFallsBack_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("id");
        // Both keys are present, and album_artist wins over display_artist.
        QTest::newRow("album artist first") << QByteArray(R"({"name":"A","album_artist":"P","display_artist":"Q"})")
                                            << "P" << md5Hex("A");
        QTest::newRow("display artist") << QByteArray(R"({"name":"A","display_artist":"Q"})") << "Q" << md5Hex("A");
        // A missing name is hashed as the text "null", so entries without a name share one id. The
        // missing artist, in contrast, stays as one empty string, and its id is the digest of that
        // empty string.
        QTest::newRow("neither, no name") << QByteArray(R"({})") << "" << md5Hex("null");
    }
    void albumArtistFallsBack()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, artist);
        QFETCH(QString, id);
        const Album album = parseAudioStationAlbum(obj(entry), "S1", kClock);
        QCOMPARE(album.artists, QStringList{artist});
        QCOMPARE(album.albumArtistIds, QStringList{md5Hex(artist)});
        QCOMPARE(album.id, id);
        QCOMPARE(album.year, qint64(1970));
        QCOMPARE(album.createdTime, kClock.now());
    }

    void ratingFiveIsStarred_data()
    {
        QTest::addColumn<QByteArray>("rating");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<bool>("starred");
        QTest::newRow("five") << QByteArray(R"({"rating":5})") << qint64(5) << true;
        QTest::newRow("four") << QByteArray(R"({"rating":4})") << qint64(4) << false;
        // The rating block is optional: without it the song reads as rating 0 and not starred. The
        // tag and audio blocks are required, as malformedSongsRaise shows.
        QTest::newRow("no rating block") << QByteArray() << qint64(0) << false;
    }
    void ratingFiveIsStarred()
    {
        QFETCH(QByteArray, rating);
        QFETCH(qint64, value);
        QFETCH(bool, starred);
        const Song s = parseAudioStationSong(song(R"({"album":"Blue"})", "{}", rating), 0, "S1", kClock);
        QCOMPARE(s.rating, value);
        // The star is an optional time rather than a flag. The entry gives just a rating, so the
        // time comes from the clock.
        QCOMPARE(s.starred.has_value(), starred);
        if (starred)
            QCOMPARE(*s.starred, kClock.now());
    }

    void audioAndTagDefaults()
    {
        // An empty album name is accepted, while a missing album key is an error.
        const Song bare = parseAudioStationSong(song(R"({"album":""})"), 0, "S1");
        QCOMPARE(bare.suffix, std::optional<QString>("mp3"));
        QCOMPARE(bare.year, std::optional<qint64>(1970));
        // The disc default is 0 here, while the year falls back to 1970.
        QCOMPARE(bare.discNumber, std::optional<qint64>(0));
        QCOMPARE(bare.bitRate, qint64(0));
        QCOMPARE(bare.trackGain, 0.0);

        const Song full = parseAudioStationSong(
            song(R"({"album":"Blue","disc":2,"track":7,"year":1999,"rg_track_gain":"-6.5","rg_album_peak":"x"})",
                 R"({"container":"flac","bitrate":320999,"duration":215,"filesize":9000})"),
            3, "S1");
        QCOMPARE(full.suffix, std::optional<QString>("flac"));
        // The bit rate arrives in bits per second and is divided by 1000 with the remainder
        // dropped, so 320999 gives 320, not 321.
        QCOMPARE(full.bitRate, qint64(320));
        QCOMPARE(full.duration, qint64(215));
        QCOMPARE(full.size, qint64(9000));
        QCOMPARE(full.track, std::optional<qint64>(7));
        // Gain and peak values arrive as text. "-6.5" is converted to a number, and text that is
        // no number, such as the "x" given for the album peak, becomes 0.0 without an error.
        QCOMPARE(full.trackGain, -6.5);
        QCOMPARE(full.albumPeak, 0.0);
        // The reply order survives a sort by creation time: position 3 is three minutes on.
        QCOMPARE(full.createTime, QDateTime(QDate(1970, 1, 1), QTime(0, 3), Qt::LocalTime));
    }

    void malformedSongsRaise_data()
    {
        QTest::addColumn<QJsonObject>("entry");
        // Each song row breaks one thing and keeps the helper's defaults for the other blocks, so
        // the failure can be traced to that one change.
        QTest::newRow("no tag block") << song("");
        QTest::newRow("no audio block") << song(R"({"album":"Blue"})", "");
        QTest::newRow("no album") << song(R"({"artist":"Ann"})");
        QTest::newRow("year as text") << song(R"({"album":"Blue","year":"1999"})");
        // The JSON type matters: a gain sent as a number is refused, although unreadable text in
        // such a field is accepted as 0.0.
        QTest::newRow("gain as number") << song(R"({"album":"Blue","rg_track_gain":-6.5})");
        QTest::newRow("no additional") << obj(R"({"id":"music_1"})");
    }
    void malformedSongsRaise()
    {
        QFETCH(QJsonObject, entry);
        QVERIFY_THROWS_EXCEPTION(ReadError, parseAudioStationSong(entry, 0, "S1"));
    }

    void artistNames_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("index");
        QTest::newRow("plain") << QByteArray(R"({"name":"Blue"})") << "Blue" << md5Hex("Blue") << "B";
        // The shown name is replaced, but the id is the digest of the two spaces as the server
        // sent them. A blank name and a missing one therefore look alike and still have different
        // ids.
        QTest::newRow("blank keeps its own digest") << QByteArray(R"({"name":"  "})") << "[Unknown]" << md5Hex("  ") << "#";
        QTest::newRow("absent") << QByteArray(R"({})") << "[Unknown]" << md5Hex("null") << "#";
    }
    void artistNames()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, name);
        QFETCH(QString, id);
        QFETCH(QString, index);
        const Artist artist = parseAudioStationArtist(obj(entry), "S1");
        QCOMPARE(artist.name, name);
        QCOMPARE(artist.itemId, id);
        QCOMPARE(artist.indexType, index);
    }

    void playlistsAndFolders()
    {
        // The server's internal name for the shared list is replaced by a readable Chinese title.
        // The owner comes from the argument, as the entry holds none.
        const Playlist shared =
            parseAudioStationPlaylist(obj(R"({"id":"p1","name":"__SYNO_AUDIO_SHARED_SONGS__"})"), "ann", "S1", kClock);
        QCOMPARE(shared.name, QStringLiteral("共享歌曲"));
        QCOMPARE(shared.owner, QStringLiteral("ann"));
        QCOMPARE(shared.createTime, kClock.now());
        // A playlist must have a name, unlike an album or artist, where a missing one is replaced.
        QVERIFY_THROWS_EXCEPTION(ReadError, parseAudioStationPlaylist(obj(R"({"id":"p1"})"), "ann", "S1"));

        const QJsonObject home = obj(R"({"id":"dir_2","title":"ann","path":"/homes/ann","is_personal":true})");
        // The second argument decides whether is_personal affects the title: with true a personal
        // folder gets " (home)" added, and with false the same entry keeps its plain title.
        QCOMPARE(parseAudioStationFolder(home, true, "S1").title, QStringLiteral("ann (home)"));
        QCOMPARE(parseAudioStationFolder(home, false, "S1").title, QStringLiteral("ann"));
        QCOMPARE(parseAudioStationFolder(home, false, "S1").path, QStringLiteral("/homes/ann"));
        // When the second argument is true, is_personal must be present; leaving it out is an
        // error and is not read as false.
        QVERIFY_THROWS_EXCEPTION(ReadError, parseAudioStationFolder(obj(R"({"id":"d","title":"x","path":"/x"})"), true, "S1"));
    }
};

// Starts the tests without a GUI application. The moc include has to stay below the class it
// describes.
QTEST_GUILESS_MAIN(TestAudioStationReaders)
#include "tst_audio_station_readers.moc"
