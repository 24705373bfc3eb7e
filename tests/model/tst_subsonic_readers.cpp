/*
 * Checks how Subsonic XML replies become song, album, artist, playlist and genre records, and how
 * the XML layer beneath behaves on damaged or oversized input. The record tests parse a short XML
 * text into an XmlNode tree, hand it to one reader and compare the fields. The XML tests run the
 * same bytes through parseXmlDocument, which builds a whole tree, and through
 * forEachChildOfFirstChild, which hands items to a callback, and expect matching results or a
 * ReadError. A fixed clock stands in for the current time wherever a fallback date is compared.
 */
#include "model/read_error.h"
#include "model/subsonic_readers.h"
#include "model/unreadable_items.h"
#include "model/text_bounds.h"
#include "model/xml_node.h"
#include "support/local_time.h"

#include <QtTest>

#include <functional>

using namespace velorin;

namespace {
// The byte array is built from a null-terminated literal, so the fixture ends at its first zero
// byte. Malformed XML here throws ReadError out of the calling test.
XmlNode element(const char* xml)
{
    return parseXmlDocument(QByteArray(xml));
}
// Readers given a ManualClock set to this moment use it when the reply names no creation date, so
// tests can compare for equality instead of allowing for elapsed time.
const QDateTime kNow(QDate(2024, 6, 1), QTime(12, 0), Qt::LocalTime);
}

// Qt Test runs each private slot as a test. A slot ending in _data fills a table first, and the
// slot of the same name without the suffix then runs once per row, so the two must be renamed
// together.
class TestSubsonicReaders : public QObject {
    Q_OBJECT
private slots:
    void songArtists_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QStringList>("artists");
        QTest::addColumn<QStringList>("artistIds");
        // A genres element sits between the two artists elements, so the reader has to pick by
        // element name and keep document order rather than stop at the first different sibling.
        QTest::newRow("artists children win over attributes")
            << R"(<song id="1" artist="Attr" artistId="9"><artists id="a1" name="One"/><genres name="Pop"/><artists id="a2" name="Two"/></song>)"
            << QStringList{"One", "Two"} << QStringList{"a1", "a2"};
        // The presence of a child element is enough to switch off the attribute fallback: there is
        // no artists child, yet the result is two empty lists, not "Attr".
        QTest::newRow("only other children") << R"(<song id="1" artist="Attr"><genres name="Pop"/></song>)"
                                             << QStringList{} << QStringList{};
        QTest::newRow("no children") << R"(<song id="1" artist="Attr" artistId="9"/>)" << QStringList{"Attr"}
                                     << QStringList{"9"};
        // With nothing to read, each list still holds one empty string, so names and ids stay the
        // same length.
        QTest::newRow("no children, no attributes") << R"(<song id="1"/>)" << QStringList{""} << QStringList{""};
        // The blanks between the tags are a text node, not an element, so the attribute fallback
        // still applies. The missing artistId becomes an empty string beside the name.
        QTest::newRow("text only is not a child element") << R"(<song artist="A">  </song>)" << QStringList{"A"}
                                                          << QStringList{""};
    }
    void songArtists()
    {
        QFETCH(QString, xml);
        QFETCH(QStringList, artists);
        QFETCH(QStringList, artistIds);
        const Song song = parseSubsonicSong(parseXmlDocument(xml.toUtf8()), "S1");
        QCOMPARE(song.artists, artists);
        QCOMPARE(song.artistIds, artistIds);
    }

    void songDefaultsAndFields()
    {
        const ManualClock clock(kNow);
        // This song leaves out most attributes to show the defaults: disc and track become 1, the
        // year 1970, the creation time the clock's, and albumId is taken from parent.
        const Song bare = parseSubsonicSong(element(R"(<song id="7" title="Track 2" parent="p1"/>)"), "S1", clock);
        QCOMPARE(bare.serverType, QString("subsonic"));
        QCOMPARE(bare.sectionId, QString("default"));
        QCOMPARE(bare.serverId, QString("S1"));
        QCOMPARE(bare.discNumber, std::optional<qint64>(1));
        QCOMPARE(bare.track, std::optional<qint64>(1));
        QCOMPARE(bare.year, std::optional<qint64>(1970));
        QCOMPARE(bare.createTime, std::optional<QDateTime>(kNow));
        QCOMPARE(bare.albumId, QString("p1"));
        // The sort title is lowercased and its number padded to ten digits, so "Track 2" gives
        // "track 0000000002" and sorts as text before a padded 10.
        QCOMPARE(bare.titleAlpha, std::optional<QString>("track 0000000002"));
        QVERIFY(!bare.coverArtId);
        QVERIFY(!bare.starred);

        const Song full = parseSubsonicSong(
            element(R"(<song id="7" albumId="al" parent="p1" discNumber="2" track="5" year="2001" size="123"
                 userRating="4" duration="200" bitRate="320" playCount="3" suffix="flac" coverArtId="c7"
                 created="2024-01-02T03:04:05Z" starred="2024-01-03T00:00:00Z" type="music"/>)"),
            "S1", clock);
        // Both albumId and parent are present here, and albumId wins.
        QCOMPARE(full.albumId, QString("al"));
        QCOMPARE(full.discNumber, std::optional<qint64>(2));
        QCOMPARE(full.rating, 4);
        QCOMPARE(full.bitRate, 320);
        QCOMPARE(full.coverArtId, std::optional<QString>("c7"));
        // The reply gives the time in UTC, but the record must carry it as local time. The next
        // check converts back to UTC, so it tests the instant and holds in whatever time zone the
        // machine uses.
        QVERIFY(test::isLocalTime(*full.createTime));
        QCOMPARE(full.createTime->toUTC(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
        QVERIFY(full.starred);
    }

    void badNumbersFail_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::newRow("fraction") << R"(<song duration="12.5"/>)";
        QTest::newRow("word") << R"(<song track="one"/>)";
        // Twenty digits exceed the largest qint64, 9223372036854775807, so the value must raise an
        // error instead of wrapping or being clamped.
        QTest::newRow("too large") << R"(<song size="99999999999999999999"/>)";
        // An attribute that is present but empty is an error, whereas a missing year quietly
        // becomes 1970.
        QTest::newRow("empty") << R"(<song year=""/>)";
        QTest::newRow("lone sign") << R"(<song year="-"/>)";
    }
    void badNumbersFail()
    {
        QFETCH(QString, xml);
        QVERIFY_THROWS_EXCEPTION(ReadError, parseSubsonicSong(parseXmlDocument(xml.toUtf8()), "S1"));
    }

    void otherRecords()
    {
        const ManualClock clock(kNow);
        const Album album = parseSubsonicAlbum(
            element(R"(<album id="a9" name="Vol 2" artist="X" artistId="x1" songCount="3" userRating="2.5"/>)"), "S",
            clock);
        // no cover id from the server: none (an id it never named is refused)
        QCOMPARE(album.coverArtId, QString());
        // Albums take their title from the name attribute, while songs use title.
        QCOMPARE(album.title, QString("Vol 2"));
        QCOMPARE(album.artists, QStringList{"X"});
        QCOMPARE(album.year, 1970);
        // An album's rating keeps its fraction, unlike a song's, which is compared as a whole
        // number above.
        QCOMPARE(album.rating, 2.5);
        QCOMPARE(album.createdTime, kNow);
        // The digit stays unpadded here, unlike in a song's sort title.
        QCOMPARE(album.titleAlpha, std::optional<QString>("vol 2"));
        // An album without an artist attribute gets an empty list, not the single empty string a
        // bare song gets.
        QVERIFY(parseSubsonicAlbum(element(R"(<album id="a"/>)"), "S").artists.isEmpty());
        // A server that names the cover by its folder id.
        QCOMPARE(parseSubsonicAlbum(element(R"(<album id="a" coverArt="5f0e6c1a-9a4b-4c1e-8d2f-0c5b7a1e2d3f"/>)"), "S").coverArtId,
                 QString("5f0e6c1a-9a4b-4c1e-8d2f-0c5b7a1e2d3f"));

        // The index letter of a Chinese name follows its pinyin reading, zhongguo, hence Z.
        const Artist artist = parseSubsonicArtist(element(R"(<artist id="r1" name="中国" albumCount="4"/>)"), "S");
        QCOMPARE(artist.indexType, QString("Z"));
        QCOMPARE(artist.albumCount, 4);
        QCOMPARE(artist.rating, std::optional<qint64>(0));

        const auto pub = [&](const char* xml) { return parseSubsonicPlaylist(element(xml), "S", clock).isPublic; };
        // The comparison is exact and case-sensitive: "true" makes a playlist public, while "True"
        // or a missing attribute leaves it private.
        QVERIFY(pub(R"(<playlist public="true"/>)"));
        QVERIFY(!pub(R"(<playlist public="True"/>)"));
        QVERIFY(!pub(R"(<playlist/>)"));
        const Playlist playlist = parseSubsonicPlaylist(
            element(R"(<playlist id="p" name="Mix" owner="me" songCount="2" changed="2024-01-02T00:00:00Z"/>)"), "S",
            clock);
        // The two dates fall back separately: created is missing and becomes the clock's time,
        // while changed is read from the reply.
        QCOMPARE(playlist.createTime, kNow);
        QCOMPARE(playlist.updateTime.toUTC(), QDateTime(QDate(2024, 1, 2), QTime(0, 0), Qt::UTC));

        // A genre's name is the text of the element, not an attribute, and it serves as both id
        // and title.
        const Genre genre = parseSubsonicGenre(element(R"(<genre songCount="5" albumCount="2">Rock</genre>)"), "S");
        QCOMPARE(genre.itemId, QString("Rock"));
        QCOMPARE(genre.title, QString("Rock"));
        QCOMPARE(genre.songCount, 5);
    }

    void hostileDocuments_data()
    {
        QTest::addColumn<QByteArray>("xml");
        // One hundred thousand open tags must end in an ordinary ReadError, not in exhausted stack
        // space from recursing once per level.
        QTest::newRow("deep nesting") << QByteArray("<a>").repeated(100000);
        QTest::newRow("unclosed") << QByteArray("<a><b></a>");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("two roots") << QByteArray("<a/><b/>");
    }
    void hostileDocuments()
    {
        QFETCH(QByteArray, xml);
        QVERIFY_THROWS_EXCEPTION(ReadError, parseXmlDocument(xml));
        // The streaming reader has to reject the same inputs even when it has no item to hand
        // over. For "two roots" that means reading on past the end of the first root.
        QVERIFY_THROWS_EXCEPTION(ReadError, forEachChildOfFirstChild(xml, [](const XmlNode&) {}));
    }

    // The stream hands over the same elements, with all they hold, as the tree of the whole
    // document has under the root's first child, and nothing from anywhere else.
    void streamedChildrenMatchTheTree_data()
    {
        QTest::addColumn<QByteArray>("xml");
        // The second list and its song 9 must be left out, since just the root's first child
        // counts. The row also covers an escaped ampersand, a namespace prefix, text beside
        // elements and nested children.
        QTest::newRow("songs with text and nesting")
            << QByteArray(R"(<?xml version="1.0"?><r a="1"><list n="2"> <song id="1" t="x&amp;y"><artists id="a"/>tx</song>)"
                          R"(<s:song xmlns:s="urn:s" id="2"/><other><deep><deeper/></deep></other></list><list><song id="9"/></list></r>)");
        QTest::newRow("root without children") << QByteArray("<r/>");
        // An empty first child yields nothing; the song after it is a sibling and must not be
        // handed over in its place.
        QTest::newRow("first child without children") << QByteArray("<r><ping/><song id=\"9\"/></r>");
        // The hex escape ends at y, which is not a hex digit, so the attribute holds x, one byte
        // that is not UTF-8, and y.
        QTest::newRow("stray byte") << QByteArray("<r><l><song t=\"x\xffy\"/></l></r>");
    }
    void streamedChildrenMatchTheTree()
    {
        QFETCH(QByteArray, xml);
        // Writes a node as one line of text so that two trees can be compared as strings. An
        // element <a id="1">t</a> becomes "a(id=1 't')". It is a std::function because the lambda
        // calls itself by name for the children.
        const std::function<QString(const XmlNode&)> form = [&](const XmlNode& node) {
            if (!node.isElement())
                return QStringLiteral("'") + node.text + QStringLiteral("'");
            QString text = node.name + QLatin1Char('(');
            for (const auto& [name, value] : node.attributes)
                text += name + QLatin1Char('=') + value + QLatin1Char(' ');
            for (const XmlNode& child : node.children)
                text += form(child);
            return text + QLatin1Char(')');
        };
        QStringList fromTree;
        const XmlNode root = parseXmlDocument(xml);
        // Repeats the streaming rule on the full tree: take the first child element of the root,
        // then list that element's own child elements. A root without children leaves the list
        // empty.
        if (const auto children = childElements(root); !children.empty())
            for (const XmlNode& child : childElements(*children.begin()))
                fromTree << form(child);
        QStringList streamed;
        forEachChildOfFirstChild(xml, [&](const XmlNode& element) { streamed << form(element); });
        QCOMPARE(streamed, fromTree);
    }

    // A fault past the elements already handed over still fails the read.
    void streamFailsAfterWhatItHandedOver()
    {
        int seen = 0;
        // The elements a and b are complete and handed over before </l> arrives with c still open,
        // so the count stops at 2. What a callback has collected is therefore provisional until
        // the call returns without throwing.
        QVERIFY_THROWS_EXCEPTION(ReadError, forEachChildOfFirstChild("<r><l><a/><b/><c></l></r>", [&](const XmlNode&) { ++seen; }));
        QCOMPARE(seen, 2);
    }

    // A value longer than a reply may hold (an attribute, a text, a comment) is cut as it is
    // read, at a character's end and never inside a reference; the rest of the document reads
    // as it is, and one as long as the bound passes whole.
    void longValuesAreCutAsTheyAreRead_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("title");  // the song's title as read
        // This is 3 MiB, or 3145728 characters, of plain ASCII, so one byte is one character and
        // the expected cut is simply the first kMaxReplyValueChars of them.
        const QByteArray filler(qsizetype(3) << 20, 'x');
        const QByteArray atBound(kMaxReplyValueChars, 'y');
        const QString cut(kMaxReplyValueChars, u'x');
        QTest::newRow("attribute") << "<r><l><song id=\"1\" title=\"" + filler + "\" album=\"A\"/></l></r>" << cut;
        QTest::newRow("at the bound") << "<r><l><song id=\"1\" title=\"" + atBound + "\" album=\"A\"/></l></r>"
                                      << QString::fromLatin1(atBound);
        const QString wide = QStringLiteral("\u65e5\U0001F3B5");
        // The pair takes three UTF-16 units: one for the first character and two surrogates for
        // the second. A cut by units can fall between the surrogates, and then the lone high one
        // is dropped. With a bound of 5, the cut would end on a high surrogate and leave 4 units.
        QString wideCut = wide.repeated(kMaxReplyValueChars).left(kMaxReplyValueChars);
        if (wideCut.back().isHighSurrogate())
            wideCut.chop(1);
        // Each pair takes 7 bytes in UTF-8, so the value is 4200000 bytes but 1800000 UTF-16
        // units. Byte and character counts differ here, unlike in the ASCII rows.
        QTest::newRow("characters of every width") << "<r><l><song id=\"1\" title=\"" + wide.repeated(600000).toUtf8()
                + "\" album=\"A\"/></l></r>" << wideCut;
        // Whole references as long as the bytes they take stay within the bound.
        QByteArray references = QByteArray("&amp;").repeated(300000);
        // Each reference takes 5 bytes in the document and yields one character, so the byte bound
        // decides here. The integer division leaves out a reference that would fit only in part.
        QTest::newRow("references") << "<r><l><song id=\"1\" title=\"" + references + "\" album=\"A\"/></l></r>"
                                    << QString(kMaxReplyValueBytes / 5, u'&');
        QTest::newRow("text before the item") << "<r><l>" + filler + "<song id=\"1\" title=\"T\" album=\"A\"/></l></r>"
                                              << QStringLiteral("T");
        QTest::newRow("comment before the item")
            << "<r><l><!--" + filler + "--><song id=\"1\" title=\"T\" album=\"A\"/></l></r>" << QStringLiteral("T");
        QTest::newRow("long text inside the item")
            << "<r><l><song id=\"1\" title=\"T\" album=\"A\"><comment>" + filler + "</comment></song></l></r>"
            << QStringLiteral("T");
    }
    void longValuesAreCutAsTheyAreRead()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, title);
        QList<XmlNode> songs;
        forEachChildOfFirstChild(xml, [&](const XmlNode& element) {
            // The callback keeps songs alone, and the count below then proves that cutting a long
            // value neither lost nor repeated the item.
            if (element.name == QLatin1String("song"))
                songs << element;
        });
        QCOMPARE(songs.size(), 1);
        QCOMPARE(songs.first().attribute(u"title"), std::optional<QString>(title));
        // The album attribute follows the title in the same tag, so reading it correctly shows
        // that parsing resumed at the title's closing quote after the cut.
        QCOMPARE(songs.first().attribute(u"album"), std::optional<QString>(QStringLiteral("A")));
        // This loop has work to do just in the row whose song contains a comment element.
        for (const XmlNode& child : songs.first().children)
            QVERIFY(child.textContent().size() <= kMaxReplyValueChars);
        const XmlNode root = parseXmlDocument(xml);
        QCOMPARE(root.firstChild(u"l")->firstChild(u"song")->attribute(u"title"), std::optional<QString>(title));
    }

    // A tag past a megabyte, or a tree of more nodes than a reply may bring, is refused.
    void oversizedTagsAndTreesFail()
    {
        QByteArray attributes;
        // Each attribute gets its own name, since XML forbids repeating one within a tag and a
        // duplicate would fail for a different reason. The values are one character long, so the
        // size comes from the tag as a whole.
        for (int i = 0; attributes.size() <= kMaxXmlTagBytes; ++i)
            attributes += " a" + QByteArray::number(i) + "=\"v\"";
        const QByteArray longTag = "<r><l><song" + attributes + "/></l></r>";
        QVERIFY_THROWS_EXCEPTION(ReadError, parseXmlDocument(longTag));
        QVERIFY_THROWS_EXCEPTION(ReadError, forEachChildOfFirstChild(longTag, [](const XmlNode&) {}));
        // Together with the root, this makes one node more than kMaxXmlNodes.
        const QByteArray manyNodes = "<r>" + QByteArray("<a/>").repeated(kMaxXmlNodes) + "</r>";
        QVERIFY_THROWS_EXCEPTION(ReadError, parseXmlDocument(manyNodes));
        // Streamed, each item is a tree of its own.
        int seen = 0;
        forEachChildOfFirstChild("<r><l>" + QByteArray("<a/>").repeated(1000) + "</l></r>", [&](const XmlNode&) { ++seen; });
        QCOMPARE(seen, 1000);
    }

    // A stray byte that is not UTF-8 costs only the attribute holding it, which says so.
    void invalidUtf8BytesAreMarked()
    {
        // Each of the two bad bytes gets its own mark, and the x and y around them survive. The
        // valid two-byte sequence in u still reads as one character.
        const XmlNode root = parseXmlDocument(QByteArray("<a t=\"x\xff\xfey\" u=\"\xc3\xa9\"/>"));
        QCOMPARE(root.attribute(u"t"), std::optional<QString>(QStringLiteral("x") + QChar(kInvalidUtf8Mark) + QChar(kInvalidUtf8Mark) + QStringLiteral("y")));
        QCOMPARE(root.attribute(u"u"), std::optional<QString>(QStringLiteral("\u00e9")));
    }

    void childElementsSkipText()
    {
        const XmlNode root = element("<r>x<a/>y<b>z</b></r>");
        QStringList names;
        for (const XmlNode& child : childElements(root))
            names << child.name;
        // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
        // comma inside the braces.
        QCOMPARE(names, (QStringList{"a", "b"}));
        // textContent joins the text of the node and its descendants in document order, so the z
        // inside b comes last.
        QCOMPARE(root.textContent(), QString("xyz"));
    }
};

// Runs the tests without a GUI application, so no display is needed. The moc file included next
// must follow the class, because it holds the meta-object code for a Q_OBJECT class defined in
// this source file.
QTEST_GUILESS_MAIN(TestSubsonicReaders)
#include "tst_subsonic_readers.moc"
