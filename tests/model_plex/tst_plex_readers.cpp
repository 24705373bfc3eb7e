/*
 * Feeds small Plex XML snippets to the track, album, artist, playlist and folder readers and
 * compares the resulting records field by field. Snippets are parsed into an XmlNode first, so the
 * readers see the same kind of input as from a real reply. A shared fixed clock supplies "now"
 * wherever a time is missing. The data-driven tests pair a _data slot that fills rows with a slot
 * of the same name that runs once per row. Some unreadable values must fall back to a default and
 * others must raise ReadError, and the two groups are tested apart.
 */
#include "model/plex/plex_readers.h"
#include "model/read_error.h"
#include "model/xml_node.h"

#include <QtTest>

using namespace velorin;

namespace {

// Stands still, so a fallback to the current time can be compared for equality; with a running
// clock the expected and the parsed time would differ.
const ManualClock kClock(QDateTime(QDate(2024, 6, 1), QTime(12, 0)));

XmlNode element(const QByteArray& xml) { return parseXmlDocument(xml); }

// A track with the given attributes (they replace nothing: the defaults carry none of them) and
// Media children, so each row shows one rule.
XmlNode track(const QByteArray& attributes, const QByteArray& media =
    R"(<Media bitrate="900" container="flac"><Part key="/library/parts/1/file.flac" file="/m/a.flac" size="123">
         <Stream streamType="2" gain="-6.5" peak="0.98" albumGain="-7" albumPeak="0.99"/></Part></Media>)")
{
    // The attributes are pasted in behind ratingKey, so a row must not pass ratingKey itself: XML
    // forbids the same attribute twice and the snippet would no longer parse.
    return element("<Track ratingKey=\"7\" " + attributes + ">" + media + "</Track>");
}

// QDateTime equality compares instants, so these expectations hold in whatever time zone the test
// runs.
QDateTime epoch(qint64 seconds) { return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toLocalTime(); }

} // namespace

class TestPlexReaders : public QObject {
    Q_OBJECT
private slots:
    void trackNumbersAndRatings_data()
    {
        // Rows must stream their values in this column order, with disc before track, although the
        // attributes name the track index first.
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<qint64>("rating");
        QTest::addColumn<std::optional<QDateTime>>("starred");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<std::optional<qint64>>("disc");
        QTest::addColumn<std::optional<qint64>>("track");
        QTest::addColumn<std::optional<qint64>>("year");
        // Test data is checked against the exact column type, so an empty value needs a typed
        // optional; a bare std::nullopt would not match. The qint64 casts in the rows are there
        // for the same reason.
        const std::optional<QDateTime> none;
        // A full rating without lastRatedAt still counts as starred, and the clock provides the
        // time. Albums and artists follow a different rule, tested further down.
        QTest::newRow("rated 10 without a rating time: starred now")
            << QByteArray(R"(userRating="10")") << qint64(10) << std::optional(kClock.now()) << qint64(0)
            << std::optional<qint64>(0) << std::optional<qint64>(0) << std::optional<qint64>(1970);
        // The rating is read as a decimal number, so "10.0" equals 10, and the given time takes
        // the place of the clock.
        QTest::newRow("rated 10 at a time")
            << QByteArray(R"(userRating="10.0" lastRatedAt="1700001000")") << qint64(10) << std::optional(epoch(1700001000))
            << qint64(0) << std::optional<qint64>(0) << std::optional<qint64>(0) << std::optional<qint64>(1970);
        // 7.5 is cut to 7, not rounded to 8. The row has a rating time as well, which shows that
        // the time alone does not make a star.
        QTest::newRow("7.5 truncates and is no favourite")
            << QByteArray(R"(userRating="7.5" lastRatedAt="1700001000")") << qint64(7) << none << qint64(0)
            << std::optional<qint64>(0) << std::optional<qint64>(0) << std::optional<qint64>(1970);
        // 215999 ms divided by 1000 gives 215 whole seconds; rounding would give 216.
        QTest::newRow("one ms short of 216 s")
            << QByteArray(R"(duration="215999")") << qint64(0) << none << qint64(215) << std::optional<qint64>(0)
            << std::optional<qint64>(0) << std::optional<qint64>(1970);
        // A missing index yields 0, as in the other rows, while one that is present but unreadable
        // yields an empty optional. parentIndex fills the disc and parentYear the year.
        QTest::newRow("a track index that is no number is absent")
            << QByteArray(R"(index="x" parentIndex="2" parentYear="1999")") << qint64(0) << none << qint64(0)
            << std::optional<qint64>(2) << std::optional<qint64>() << std::optional<qint64>(1999);
        QTest::newRow("unreadable rating and year fall back")
            << QByteArray(R"(userRating="lots" parentYear="MCMXC")") << qint64(0) << none << qint64(0)
            << std::optional<qint64>(0) << std::optional<qint64>(0) << std::optional<qint64>(1970);
        // Qt's number parsing accepts "inf" as a valid double, so a successful parse is not
        // enough: converting infinity to an integer has no defined result, and the reader has to
        // fall back to 0.
        QTest::newRow("an infinite rating is no rating")
            << QByteArray(R"(userRating="inf")") << qint64(0) << none << qint64(0) << std::optional<qint64>(0)
            << std::optional<qint64>(0) << std::optional<qint64>(1970);
    }
    void trackNumbersAndRatings()
    {
        // QTEST looks up the expected value by column name, so these names must match those in the
        // _data slot.
        QFETCH(QByteArray, attributes);
        const Song s = parsePlexTrack(track(attributes), "1", "srv", kClock);
        QTEST(s.rating, "rating");
        QTEST(s.starred, "starred");
        QTEST(s.duration, "duration");
        QTEST(s.discNumber, "disc");
        QTEST(s.track, "track");
        QTEST(s.year, "year");
    }

    void trackFieldsFromMediaPartAndStreams()
    {
        // Carries decoys on purpose: a second Media, a second Part and several Stream elements, so
        // the checks below show which of them the reader picks.
        const Song s = parsePlexTrack(
            track(R"(title="T" parentTitle="Al" grandparentTitle="Ar" grandparentRatingKey="200" parentThumb="/library/metadata/100/thumb/1" addedAt="1700000000" viewCount="3")",
                  R"(<Media bitrate="nine" container="flac"><Part key="/library/parts/1/file.flac" file="/m/a.flac" size="123">
                       <Stream streamType="1"/><Stream streamType="2" gain="-6.5" peak="0.98" albumGain="x"/>
                       <Stream streamType="2" gain="-1"/><Stream streamType="4" id="11"/><Stream streamType="4"/>
                       <Stream streamType="4" id="12"/></Part><Part key="/other"/></Media><Media container="mp3"/>)"),
            "1", "srv", kClock);
        QCOMPARE(s.serverType, QString("plex"));
        QCOMPARE(s.sectionId, QString("1"));
        QCOMPARE(s.serverId, QString("srv"));
        QCOMPARE(s.id, QString("7"));
        QCOMPARE(s.removeId, std::optional<QString>("7"));
        // Built from the key of the first Part, followed by the ids of its streams of type 4 in
        // document order. The one without an id adds nothing, not even an empty place between
        // commas.
        QCOMPARE(s.mediaSourceId, std::optional<QString>("/library/parts/1/file.flac,11,12"));
        // The snippet has no parentRatingKey, and the placeholder stands in for it.
        QCOMPARE(s.albumId, QString("unknown"));
        // The grandparent fills both the track artists and the album artists, names as well as
        // ids.
        QCOMPARE(s.artists, QStringList{"Ar"});
        QCOMPARE(s.albumArtists, QStringList{"Ar"});
        QCOMPARE(s.artistIds, QStringList{"200"});
        QCOMPARE(s.albumArtistIds, QStringList{"200"});
        QCOMPARE(s.type, QString("track"));
        QCOMPARE(s.coverArtId, std::optional<QString>("/library/metadata/100/thumb/1"));
        // An unreadable bitrate ends as 0 and does not raise an error, unlike an unreadable
        // duration or view count.
        QCOMPARE(s.bitRate, qint64(0));
        QCOMPARE(s.suffix, std::optional<QString>("flac"));
        QCOMPARE(s.path, std::optional<QString>("/m/a.flac"));
        QCOMPARE(s.size, qint64(123));
        // The first stream of type 2 decides: -6.5 is kept, and the later stream with -1 does not
        // overwrite it.
        QCOMPARE(s.trackGain, -6.5);
        QCOMPARE(s.trackPeak, 0.98);
        // albumGain="x" is unreadable and gives 0, while the gain and peak beside it are still
        // used.
        QCOMPARE(s.albumGain, 0.0);
        QCOMPARE(s.playCount, qint64(3));
        QCOMPARE(s.createTime, std::optional(epoch(1700000000)));
    }

    void trackWithoutAudioStreamHasNoGain()
    {
        const Song s = parsePlexTrack(track("", R"(<Media><Part key="/p"/></Media>)"), "1", "srv", kClock);
        QCOMPARE(s.trackGain + s.trackPeak + s.albumGain + s.albumPeak, 0.0);
        // Without streams the id is the bare key, with no trailing comma.
        QCOMPARE(s.mediaSourceId, std::optional<QString>("/p"));
    }

    void readersFailOn_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("reader");
        QTest::newRow("track without Media") << QByteArray(R"(<Track ratingKey="1"/>)") << "track";
        QTest::newRow("media without Part") << QByteArray(R"(<Track><Media/></Track>)") << "track";
        // The duration must be a whole number, whereas a rating may have decimals.
        QTest::newRow("track duration") << QByteArray(R"(<Track duration="3.5"><Media><Part/></Media></Track>)") << "track";
        // An empty attribute counts as unreadable; leaving viewCount out altogether is accepted,
        // as the rating rows show.
        QTest::newRow("track view count") << QByteArray(R"(<Track viewCount=""><Media><Part/></Media></Track>)") << "track";
        QTest::newRow("track time") << QByteArray(R"(<Track addedAt="yesterday"><Media><Part/></Media></Track>)") << "track";
        QTest::newRow("album year") << QByteArray(R"(<Directory year="1990s"/>)") << "album";
        QTest::newRow("album leaf count") << QByteArray(R"(<Directory leafCount="-"/>)") << "album";
        QTest::newRow("playlist duration") << QByteArray(R"(<Playlist duration="1e3"/>)") << "playlist";
        // The number fits a 64-bit integer, so digits alone do not rule it out. Turned into
        // milliseconds it would be about 1e20, beyond the limit of about 9.2e18.
        QTest::newRow("playlist time") << QByteArray(R"(<Playlist updatedAt="99999999999999999"/>)") << "playlist";
    }
    void readersFailOn()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, reader);
        // Parsed outside the expected-exception check, so a typing error in a row's XML fails the
        // test and cannot pass as the reader's own error.
        const XmlNode e = element(xml);
        // Names other than "track" and "album" end up in the playlist branch, so a row for another
        // reader needs its own branch here.
        if (reader == "track")
            QVERIFY_THROWS_EXCEPTION(ReadError, parsePlexTrack(e, "1", "srv", kClock));
        else if (reader == "album")
            QVERIFY_THROWS_EXCEPTION(ReadError, parsePlexAlbum(e, "1", "srv", kClock));
        else
            QVERIFY_THROWS_EXCEPTION(ReadError, parsePlexPlaylist(e, "1", "srv", "ann", kClock));
    }

    void albumsAndArtistsNeedARatingTimeToBeStarred()
    {
        // Same rating as the first track row, but without lastRatedAt an album stays unstarred.
        // The clock passed in serves the creation time instead.
        const Album bare = parsePlexAlbum(element(R"(<Directory ratingKey="100" userRating="10"/>)"), "1", "srv", kClock);
        QVERIFY(!bare.starred);
        QCOMPARE(bare.title, QString("unknown"));
        QCOMPARE(bare.year, qint64(1970));
        QCOMPARE(bare.createdTime, kClock.now());
        const Album rated = parsePlexAlbum(
            element(R"(<Directory ratingKey="100" title="A" parentTitle="Ar" parentRatingKey="200" userRating="10" lastRatedAt="1700001000" leafCount="12" year="2001" thumb="/t"/>)"),
            "1", "srv", kClock);
        QCOMPARE(rated.starred, std::optional(epoch(1700001000)));
        QCOMPARE(rated.rating, 10.0);
        QCOMPARE(rated.artists, QStringList{"Ar"});
        QCOMPARE(rated.albumArtistIds, QStringList{"200"});
        QCOMPARE(rated.songCount, qint64(12));
        QCOMPARE(rated.coverArtId, QString("/t"));

        // The artist reader gets no clock, so there is no time it could fall back to for a star.
        const Artist artist = parsePlexArtist(element(R"(<Directory ratingKey="200" title="Björk" userRating="10" summary="Bio"/>)"), "1", "srv");
        QVERIFY(!artist.starred);
        QCOMPARE(artist.rating, std::optional<qint64>(10));
        QCOMPARE(artist.indexType, QString("B"));
        QCOMPARE(artist.biography, std::optional<QString>("Bio"));
        QCOMPARE(artist.albumCount, qint64(0));
        // 9.9 is cut to 9 and thus misses the full 10, so even a rating time gives no star.
        const Artist half = parsePlexArtist(element(R"(<Directory userRating="9.9" lastRatedAt="1"/>)"), "1", "srv");
        QCOMPARE(half.rating, std::optional<qint64>(9));
        QVERIFY(!half.starred);
    }

    // Replies come from whatever answers on the server's address.
    void hostileRepliesRaiseReadErrors_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QByteArray deep;
        // Opens 300 levels and leaves them open; the reader must answer with ReadError and not
        // exhaust the stack.
        for (int i = 0; i < 300; ++i)
            deep += "<Track>";
        QTest::newRow("deep") << deep + "<Media><Part/></Media>";
        QTest::newRow("malformed") << QByteArray(R"(<MediaContainer><Track ratingKey="1"><Media><Part></Media></Track>)");
        // The bytes ff and fe never occur in UTF-8, and c3 announces a second byte that does not
        // follow.
        QTest::newRow("invalid UTF-8") << QByteArray("<MediaContainer><Track title=\"\xff\xfe\xc3\"/></MediaContainer>");
        // 1 << 20 is 1,048,576 digits, where a 64-bit integer holds at most 19.
        QTest::newRow("huge number") << "<MediaContainer><Track duration=\"" + QByteArray(1 << 20, '9')
                + "\"><Media><Part/></Media></Track></MediaContainer>";
        QTest::newRow("two roots") << QByteArray("<a/><b/>");
    }
    void hostileRepliesRaiseReadErrors()
    {
        QFETCH(QByteArray, xml);
        // Parsing and reading share one check, because a row may fail at either stage; what
        // matters is that nothing but ReadError comes out.
        QVERIFY_THROWS_EXCEPTION(ReadError, {
            const XmlNode root = parseXmlDocument(xml);
            for (const XmlNode& item : childElements(root))
                parsePlexTrack(item, "1", "srv", kClock);
        });
    }

    void playlistAndFolder()
    {
        const Playlist p = parsePlexPlaylist(
            element(R"(<Playlist ratingKey="3000001" title="Road" leafCount="4" duration="3600000" addedAt="1700000000"/>)"),
            "1", "srv", "ann", kClock);
        // Kept as given, in contrast to a track's duration, which is divided by 1000.
        QCOMPARE(p.duration, qint64(3600000));
        QCOMPARE(p.owner, QString("ann"));
        QCOMPARE(p.songCount, qint64(4));
        QVERIFY(!p.isPublic);
        QCOMPARE(p.createTime, epoch(1700000000));
        // No updatedAt in the snippet, so the clock steps in, while addedAt is taken from the
        // reply.
        QCOMPARE(p.updateTime, kClock.now());

        const Folder f = parsePlexFolder(element(R"(<Directory key="/library/sections/1/folder?parent=123" title="Jazz"/>)"), "1", "srv");
        // The id is the value of the parent parameter inside the key. Without that parameter the
        // whole key serves, and without a key the id is empty, as the last two checks show.
        QCOMPARE(f.id, QString("123"));
        QCOMPARE(f.title, QString("Jazz"));
        QCOMPARE(f.path, QString("Jazz"));
        QCOMPARE(parsePlexFolder(element(R"(<Directory key="plain"/>)"), "1", "srv").id, QString("plain"));
        QCOMPARE(parsePlexFolder(element(R"(<Directory/>)"), "1", "srv").id, QString());
    }
};

// Needs no display, as it runs on QCoreApplication. The .moc include has to follow because a class
// with Q_OBJECT is defined in a .cpp.
QTEST_GUILESS_MAIN(TestPlexReaders)
#include "tst_plex_readers.moc"
