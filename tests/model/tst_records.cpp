/*
 * Pins the exact text, JSON and equality rules of the model records. Slots with a _data partner
 * run once per row of the table that partner fills; the other slots build records inline and check
 * them directly. Expected texts are written out by hand, so a change to field order, separators or
 * number formatting in a record must be matched by an edit to the literal here. No state is shared
 * between slots, so they can run alone or in any order.
 */
#include "model/album.h"
#include "model/artist.h"
#include "model/enums.h"
#include "model/folder.h"
#include "model/genre.h"
#include "model/lyrics_info.h"
#include "model/pair.h"
#include "model/paged_result.h"
#include "model/playlist.h"
#include "model/song.h"
#include "model/text_form.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <QtTest>

using namespace velorin;

namespace {
// A song row stand-in: a record type derived from Song.
struct DerivedSong : Song {};
}

class TestRecords : public QObject {
    Q_OBJECT
private slots:
    // displayText is called here while the table is being built, and valueTexts merely compares
    // the two finished strings. A row therefore exercises whichever overload its argument type
    // selects.
    void valueTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The optional needs an explicit value type because it holds nothing to deduce one from;
        // an absent value prints as the word null.
        QTest::newRow("absent") << displayText(std::optional<qint64>()) << "null";
        QTest::newRow("whole real") << displayText(0.0) << "0.0";
        QTest::newRow("real") << displayText(1.5) << "1.5";
        // The sum of 0.1 and 0.2 is not the double nearest to 0.3, so the shortest decimal that
        // reads back to the same value needs all 17 digits.
        QTest::newRow("shortest real") << displayText(0.1 + 0.2) << "0.30000000000000004";
        // Large reals must stay in plain notation. QString::number with its default format and
        // precision would give 1.23457e+08 here.
        QTest::newRow("large real") << displayText(123456789.0) << "123456789.0";
        QTest::newRow("negative real") << displayText(-3.0) << "-3.0";
        QTest::newRow("bool") << displayText(true) << "true";
        // Milliseconds are padded to three digits, so 60 prints as .060, and a local time carries
        // no zone suffix.
        QTest::newRow("local date") << displayText(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 60), Qt::LocalTime))
                                    << "2024-01-02 03:04:05.060";
        // This date holds an explicit time zone object instead of the local time spec, yet it
        // names the same zone and has to print the same text.
        QTest::newRow("date in the system zone") << displayText(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 60), QTimeZone::systemTimeZone()))
                                                 << "2024-01-02 03:04:05.060";
        // UTC is marked with a trailing Z, and the milliseconds are written even when they are
        // zero.
        QTest::newRow("utc date") << displayText(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC))
                                  << "2024-01-02 03:04:05.000Z";
        QTest::newRow("enum") << displayText(PlayMode::shuffle) << "PlayMode.shuffle";
        QTest::newRow("list") << displayText(QVariantList{1, "a"}) << "[1, a]";
    }
    void valueTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    void songTextFormListsEveryField()
    {
        // Designated initialisers have to follow the declaration order of the members, so
        // reordering fields in Song stops this from compiling.
        Song song{.serverType = "navidrome", .serverId = "S1", .sectionId = "default", .id = "s1", .title = "T",
                  .album = "Al", .artists = {"A", "B"}, .discNumber = 1, .size = 10, .suffix = "mp3",
                  .starred = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC), .duration = 100,
                  .albumId = "al1", .artistIds = {"a1", "b1"}, .type = "music", .trackGain = -6.5};
        const QString text = song.toString();
        // Lists are joined with a slash, an empty list leaves nothing after its label, and an
        // absent optional prints null. The gains and peaks at the end of the text print 0.0 when
        // unset.
        QVERIFY2(text.startsWith("Song{id: s1, title: T, album: Al, artists: A/B, albumArtists: , discNumber: 1, "
                                 "discSubtitle: null, track: null, year: null, coverArtId: null, size: 10, "
                                 "contentType: null, suffix: mp3, starred: 2024-01-02 03:04:05.000Z, duration: 100, "),
                 qPrintable(text));
        QVERIFY2(text.endsWith("albumPeak: 0.0, trackPeak: 0.0, albumGain: 0.0, trackGain: -6.5, "
                               "mediaSourceId: null}"),
                 qPrintable(text));
        // Counts one colon and space per label, which covers the middle fields that the start and
        // end checks skip. It works because no value in this song contains that pair: the colons
        // inside the time have no space after them. A new field in the text raises the number.
        QCOMPARE(text.count(": "), 35);
        QVERIFY(text.contains(", artistIds: a1/b1, albumArtistIds: , type: music, "));
    }

    void otherTextForms()
    {
        Artist artist{.serverType = "audioStation", .serverId = "S1", .itemId = "9f", .name = "Blue"};
        QCOMPARE(artist.toString(), QString("Artist{type: audioStation, serverId: S1, itemId: 9f, name: Blue}"));
        Playlist playlist{.serverType = "plex", .serverId = "S2", .itemId = "7", .name = "Mix"};
        // Playlist uses round brackets where the other records here use braces.
        QCOMPARE(playlist.toString(), QString("Playlist(type: plex, serverId: S2, itemId: 7, name: Mix)"));
        Album album{.id = "a", .title = "T", .artists = {"X", "Y"}, .year = 1999, .coverArtId = "c",
                    .createdTime = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::LocalTime),
                    .artistIds = {"x"}, .songCount = 3};
        // The creation time is local, so it has no Z, and the unset duration prints as 0 instead
        // of null.
        QCOMPARE(album.toString(), QString("Album{id: a, title: T, artists: X/Y, year: 1999, coverArtId: c, "
                                           "duration: 0, createdTime: 2024-01-02 03:04:05.000, artistIds: x, "
                                           "songCount: 3}"));
        LyricsInfo info{"T", "A", "1", "Subsonic API", "[00:01.000] x"};
        QCOMPARE(info.toString(),
                 QString("LyricsInfo{title: T, artist: A, id: 1, plugin: Subsonic API, lyric: [00:01.000] x}"));
        Pair<QString, QVariantList> pair{"a = ?", {1}};
        QCOMPARE(pair.toString(), QString("Pair{first: a = ?, second: [1]}"));
    }

    // The expected ratios fit the share of Latin letters in the lyric minus the share in the
    // translation, with spaces left out. For "hi !" two of three characters are letters, so a
    // Chinese lyric against it gives 0 - 2/3. Blank texts on both sides must give 0, not a
    // division by zero.
    void diffRatio_data()
    {
        QTest::addColumn<QString>("lyric");
        QTest::addColumn<QString>("translation");
        QTest::addColumn<double>("ratio");
        QTest::newRow("latin vs chinese") << "ab cd" << "你好" << 1.0;
        QTest::newRow("half latin") << "a1" << "" << 0.5;
        QTest::newRow("both empty") << "" << "  " << 0.0;
        QTest::newRow("chinese vs latin") << "你好" << "hi !" << -2.0 / 3.0;
    }
    void diffRatio()
    {
        QFETCH(QString, lyric);
        QFETCH(QString, translation);
        QFETCH(double, ratio);
        const TranslationLyrics t{lyric, translation};
        // QCOMPARE on doubles allows a small relative error, which suits -2/3; for an expected 0.0
        // that margin shrinks to nothing.
        QCOMPARE(t.diffRatio(), ratio);
        QVERIFY(t.toString().startsWith("TranslationLyrics{lyric: " + lyric + ", translation: "));
    }

    void jsonForms()
    {
        Artist artist{.serverType = "navidrome", .serverId = "S", .sectionId = "default", .itemId = "1",
                      .name = "N", .albumCount = 2, .size = 1.5,
                      .starred = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6), Qt::UTC)};
        // Similar artists are set so that the comparison below proves they are left out of the
        // JSON.
        artist.similarArtists = std::vector<Artist>{Artist{.name = "other"}};
        // Comparing bytes pins the key order as well as the values. QJsonObject keeps its keys
        // sorted, so this order cannot come from serialising one directly. Absent fields are
        // written as null instead of being dropped.
        QCOMPARE(artist.toJsonText(),
                 QByteArray(R"({"serverType":"navidrome","serverId":"S","sectionId":"default","itemId":"1",)"
                            R"("name":"N","biography":null,"albumCount":2,"songCount":null,"playCount":null,)"
                            R"("rating":null,"size":1.5,"artistImageUrl":null,"indexType":"#","playDate":null,)"
                            R"("starred":"2024-01-02T03:04:05.006Z"})"));
        // Parsing the text back ties the two JSON forms together: a field added to one has to be
        // added to the other. Object comparison ignores key order.
        QCOMPARE(QJsonDocument::fromJson(artist.toJsonText()).object(), artist.toJson());

        const Genre genre("subsonic", "S", "default", "Rock", "Rock", 3, 1);
        QCOMPARE(genre.toJsonText(), QByteArray(R"({"serverType":"subsonic","serverId":"S","sectionId":"default",)"
                                                R"("itemId":"Rock","title":"Rock","songCount":3,"albumCount":1})"));
    }

    void equality()
    {
        // Songs from different servers with the same id count as equal, so code that mixes servers
        // cannot rely on equality to tell them apart.
        const Song a{.serverId = "one", .id = "x"}, b{.serverId = "two", .id = "x"}, c{.id = "y"};
        QVERIFY(a == b);
        QVERIFY(!(a == c));
        // Equal songs must hash alike, or lookups in QHash and QSet would miss them.
        QCOMPARE(qHash(a), qHash(b));
        DerivedSong row;
        row.id = "x";
        // The id matches, so it is the differing type that makes these unequal. Both directions
        // are checked to keep the comparison symmetric.
        QVERIFY(!(a == row));
        QVERIFY(!(row == a));

        // Every argument except the item id differs, which shows that the id alone decides; the
        // next check changes just the id.
        QVERIFY(Genre("a", "1", "d", "g", "Rock") == Genre("b", "2", "e", "g", "Other"));
        QVERIFY(!(Genre("a", "1", "d", "g", "Rock") == Genre("a", "1", "d", "h", "Rock")));

        // Album, Artist, Playlist, Folder and PagedResult compare by identity: a copy with the
        // same contents is unequal to its source. Searching a container for a copied record by
        // value will therefore not find it.
        const Album album;
        const Album albumCopy = album;
        QVERIFY(album == album);
        QVERIFY(!(album == albumCopy));
        const Artist artist;
        QVERIFY(!(artist == Artist(artist)));
        const Playlist playlist;
        QVERIFY(!(playlist == Playlist(playlist)));
        const Folder folder;
        QVERIFY(!(folder == Folder(folder)));
        const PagedResult<Song> page;
        QVERIFY(!(page == PagedResult<Song>(page)));

        // Pair equality looks at the first member and ignores the second.
        QVERIFY((Pair<int, QString>{1, "a"} == Pair<int, QString>{1, "b"}));
        QVERIFY(!(Pair<int, QString>{1, "a"} == Pair<int, QString>{2, "a"}));
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
