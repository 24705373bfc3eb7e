/*
 * Feeds the same songs and albums to the Subsonic XML and JSON readers and requires identical
 * records. In the comparison slots the XML reader's result is the expected side, so the rows hold
 * two spellings of one input and no expected values. Each record is flattened into one string by
 * fullForm, which makes a mismatch visible as a text difference. Numbers that cannot be read must
 * raise ReadError from both readers.
 */
#include "model/read_error.h"
#include "model/subsonic_readers.h"
#include "model/xml_node.h"

#include <QJsonDocument>
#include <QtTest>

using namespace velorin;

namespace {

// A fixed time stands in for the current one, because a missing or unreadable creation date falls
// back to the clock.
const QDateTime kNow(QDate(2024, 6, 1), QTime(12, 0), Qt::LocalTime);

// Stops the whole run on a malformed fixture, so that a typo in a row cannot pass for an empty
// object with every field absent.
QJsonObject object(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        qFatal("bad fixture: %s", json.constData());
    return document.object();
}

// Every field, the identity and the exact time zone of the dates included.
QString fullForm(const Song& song)
{
    // The number after the slash is the time spec. ISO text shows no suffix for a local time, so
    // the number makes the kind of date explicit, and a missing date prints as none.
    const auto date = [](const std::optional<QDateTime>& value) {
        return value ? value->toString(Qt::ISODateWithMs) + QLatin1Char('/') + QString::number(int(value->timeSpec()))
                     : QStringLiteral("none");
    };
    // The record's own text joins artists with a slash, so one artist named A/B would look like
    // two named A and B. The count and the unit separator character tell them apart, and the count
    // also separates an empty list from one holding an empty name.
    return song.serverType + QLatin1Char('|') + song.serverId + QLatin1Char('|') + song.sectionId + QLatin1Char('|')
        + song.toString() + QStringLiteral("|artists=") + QString::number(song.artists.size())
        + song.artists.join(QLatin1Char('\x1f')) + QStringLiteral("|artistIds=") + QString::number(song.artistIds.size())
        + song.artistIds.join(QLatin1Char('\x1f')) + QStringLiteral("|created=") + date(song.createTime)
        + QStringLiteral("|starred=") + date(song.starred);
}

// The album's own text leaves out the server, rating, starred date and sort keys, so they are
// appended here. A field added to Album has to be added here too, unless its text form already
// shows it, or the readers could disagree on it unnoticed.
QString fullForm(const Album& album)
{
    return album.serverType + QLatin1Char('|') + album.serverId + QLatin1Char('|') + album.toString()
        + QStringLiteral("|artists=") + QString::number(album.artists.size()) + album.artists.join(QLatin1Char('\x1f'))
        + QStringLiteral("|created=") + album.createdTime.toString(Qt::ISODateWithMs) + QLatin1Char('/')
        + QString::number(int(album.createdTime.timeSpec())) + QStringLiteral("|rating=") + QString::number(album.rating)
        + QStringLiteral("|starred=") + (album.starred ? album.starred->toString(Qt::ISODateWithMs) : QStringLiteral("none"))
        + QStringLiteral("|alpha=") + album.titleAlpha.value_or(QString()) + QLatin1Char('/') + album.artistAlpha.value_or(QString());
}

} // namespace

// The JSON form of the API gives exactly the records the XML form gives for the same data.
class TestSubsonicJsonReaders : public QObject {
    Q_OBJECT
private slots:
    void songsReadAsTheirXml_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("bare: defaults, album from parent, no date")
            << QByteArray(R"(<song id="7" title="Track 2" parent="p1"/>)")
            << QByteArray(R"({"id":"7","title":"Track 2","parent":"p1"})");
        QTest::newRow("every field, numbers as numbers")
            << QByteArray(R"(<song id="7" title="Été 夜曲 &quot;q&quot; &lt;&amp;&gt;" album="Ålbum" albumId="al")"
                 R"( parent="p1" artist="Li" artistId="r1" discNumber="2" track="5" year="2001" size="123" userRating="4")"
                 R"( duration="200" bitRate="320" playCount="3" suffix="flac" contentType="audio/flac" coverArtId="c7")"
                 R"( path="Li/Ålbum/5.flac" created="2024-01-02T03:04:05Z" starred="2024-01-03T00:00:00.250Z")"
                 R"( type="music"/>)")
            << QByteArray(R"({"id":"7","title":"Été 夜曲 \u0022q\u0022 <&>","album":"Ålbum","albumId":"al","parent":"p1",)"
                 R"( "artist":"Li","artistId":"r1","discNumber":2,"track":5,"year":2001,"size":123,"userRating":4,)"
                 R"( "duration":200,"bitRate":320,"playCount":3,"suffix":"flac","contentType":"audio/flac",)"
                 R"( "coverArtId":"c7","path":"Li/Ålbum/5.flac","created":"2024-01-02T03:04:05Z",)"
                 R"( "starred":"2024-01-03T00:00:00.250Z","type":"music","isDir":false})");
        // Numbers may arrive as JSON strings and must follow the same rules as XML attributes: a
        // leading space and a sign are both accepted.
        QTest::newRow("numbers as texts, signs and spaces")
            << QByteArray(R"(<song id="1" track=" 5" year="+2001" discNumber="-1" size="0"/>)")
            << QByteArray(R"({"id":"1","track":" 5","year":"+2001","discNumber":"-1","size":"0"})");
        // XML repeats the artists element where JSON has one array. The genres element sits
        // between the two artists to check that other children do not interrupt the collection.
        QTest::newRow("artists array wins over the attributes")
            << QByteArray(R"(<song id="1" artist="Attr" artistId="9"><artists id="a1" name="One"/><genres name="Pop"/><artists id="a2" name="Two"/></song>)")
            << QByteArray(R"({"id":"1","artist":"Attr","artistId":"9","artists":[{"id":"a1","name":"One"},{"id":"a2","name":"Two"}],"genres":[{"name":"Pop"}]})");
        // One entry lacks the id and the other the name; the count in fullForm shows whether both
        // readers keep the same number of places in each list.
        QTest::newRow("artist entry without id or name")
            << QByteArray(R"(<song id="1"><artists name="One"/><artists id="a2"/></song>)")
            << QByteArray(R"({"id":"1","artists":[{"name":"One"},{"id":"a2"}]})");
        QTest::newRow("only other children: no artists")
            << QByteArray(R"(<song id="1" artist="Attr"><genres name="Pop"/></song>)")
            << QByteArray(R"({"id":"1","artist":"Attr","genres":[{"name":"Pop"}]})");
        // A nested JSON object corresponds to a child element, so its presence has to influence
        // the artist fields just as the element does in XML.
        QTest::newRow("an object member is a child too")
            << QByteArray(R"(<song id="1" artist="A"><replayGain trackGain="1"/></song>)")
            << QByteArray(R"({"id":"1","artist":"A","replayGain":{"trackGain":1}})");
        // XML has no element for an empty list, so the matching song has no children at all. The
        // JSON reader must treat empty arrays as if they were missing.
        QTest::newRow("empty arrays are no children")
            << QByteArray(R"(<song id="1" artist="A" artistId="9"/>)")
            << QByteArray(R"({"id":"1","artist":"A","artistId":"9","artists":[],"genres":[]})");
        QTest::newRow("no artist at all") << QByteArray(R"(<song id="1"/>)") << QByteArray(R"({"id":"1"})");
        QTest::newRow("bad dates: created falls back to the clock, starred to none")
            << QByteArray(R"(<song id="3" created="yesterday" starred="soon"/>)")
            << QByteArray(R"({"id":"3","created":"yesterday","starred":"soon"})");
        // JSON keeps types that XML lacks, so a number or boolean in a text field has to become
        // the same characters an attribute would hold.
        QTest::newRow("numeric id and boolean title read as their text")
            << QByteArray(R"(<song id="42" title="true" album="1.5"/>)")
            << QByteArray(R"({"id":42,"title":true,"album":1.5})");
        // A null member must read like a missing attribute, not like an empty text, which would be
        // an error for a number such as track.
        QTest::newRow("null members are absent")
            << QByteArray(R"(<song id="5"/>)")
            << QByteArray(R"({"id":"5","suffix":null,"track":null,"created":null,"coverArtId":null})");
    }
    void songsReadAsTheirXml()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QByteArray, json);
        // Both readers get the same clock; with the real time, two calls moments apart could give
        // different creation dates and fail the comparison.
        const ManualClock clock(kNow);
        const Song fromXml = parseSubsonicSong(parseXmlDocument(xml), "S1", clock);
        const Song fromJson = parseSubsonicJsonSong(object(json), "S1", clock);
        QCOMPARE(fullForm(fromJson), fullForm(fromXml));
    }

    // Each row is an unreadable number in both forms. A song's integer fields must throw instead
    // of falling back to a default or cutting off a fraction.
    void badNumbersFailAsInXml_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("fraction") << QByteArray(R"(<song duration="12.5"/>)") << QByteArray(R"({"duration":12.5})");
        QTest::newRow("fraction as text") << QByteArray(R"(<song duration="12.5"/>)") << QByteArray(R"({"duration":"12.5"})");
        QTest::newRow("word") << QByteArray(R"(<song track="one"/>)") << QByteArray(R"({"track":"one"})");
        // The value is about 1e20, beyond the 64-bit signed maximum of roughly 9.2e18. It is given
        // as a string because a JSON number of that size would be held as an inexact double.
        QTest::newRow("too large") << QByteArray(R"(<song size="99999999999999999999"/>)")
                                   << QByteArray(R"({"size":"99999999999999999999"})");
        // An empty text is an error, although leaving the field out altogether is allowed.
        QTest::newRow("empty") << QByteArray(R"(<song year=""/>)") << QByteArray(R"({"year":""})");
        QTest::newRow("boolean") << QByteArray(R"(<song year="true"/>)") << QByteArray(R"({"year":true})");
        // An array cannot be written as an attribute, so the XML side simply uses another
        // unreadable value.
        QTest::newRow("array") << QByteArray(R"(<song year="x"/>)") << QByteArray(R"({"year":[1]})");
    }
    void badNumbersFailAsInXml()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(ReadError, parseSubsonicSong(parseXmlDocument(xml), "S1"));
        QVERIFY_THROWS_EXCEPTION(ReadError, parseSubsonicJsonSong(object(json), "S1"));
    }

    void albumsReadAsTheirXml_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QByteArray>("json");
        // Leaves out nearly everything, so the defaults are compared: the cover taken from the id,
        // an empty artist list and a creation date from the clock.
        QTest::newRow("bare: cover from the id, no artist, no date")
            << QByteArray(R"(<album id="a9" name="Vol 2"/>)") << QByteArray(R"({"id":"a9","name":"Vol 2"})");
        // Both name and title are given with different values, so the readers must agree on which
        // one wins. The rating of 2.5 shows that album ratings may have a fraction, unlike the
        // song durations above.
        QTest::newRow("every field")
            << QByteArray(R"(<album id="a" name="N" title="T" coverArt="f1" artist="X" artistId="x1" year="1999")"
                 R"( duration="600" songCount="12" userRating="2.5" starred="2024-01-03T00:00:00Z")"
                 R"( created="2020-01-01T00:00:00Z"/>)")
            << QByteArray(R"({"id":"a","name":"N","title":"T","coverArt":"f1","artist":"X","artistId":"x1","year":1999,)"
                 R"( "duration":600,"songCount":12,"userRating":2.5,"starred":"2024-01-03T00:00:00Z",)"
                 R"( "created":"2020-01-01T00:00:00Z"})");
        // The rating has a leading space and must still be read, while the unreadable date must
        // not throw.
        QTest::newRow("rating as text, bad date")
            << QByteArray(R"(<album id="a" userRating=" 3" created="later"/>)")
            << QByteArray(R"({"id":"a","userRating":" 3","created":"later"})");
    }
    void albumsReadAsTheirXml()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QByteArray, json);
        const ManualClock clock(kNow);
        QCOMPARE(fullForm(parseSubsonicJsonAlbum(object(json), "S", clock)),
                 fullForm(parseSubsonicAlbum(parseXmlDocument(xml), "S", clock)));
        // This check does not depend on the row and simply repeats for each one. A rating that is
        // not a number must throw, in contrast to a bad date, which is tolerated.
        QVERIFY_THROWS_EXCEPTION(ReadError, parseSubsonicJsonAlbum(object(R"({"userRating":"good"})"), "S"));
    }
};

QTEST_GUILESS_MAIN(TestSubsonicJsonReaders)
#include "tst_subsonic_json_readers.moc"
