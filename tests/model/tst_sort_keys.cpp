/*
 * Checks the keys used for sorting and indexing songs, albums, genres and artists. Titles are
 * lowercased and Chinese characters become their pinyin initials, so mixed scripts can be ordered
 * by plain string comparison. Song titles also have their numbers padded, which the other keys do
 * not. Song and album keys are filled in by a separate call after the record is built, whereas a
 * genre has its key once constructed.
 */
#include "model/album.h"
#include "model/artist.h"
#include "model/genre.h"
#include "model/pinyin.h"
#include "model/song.h"

#include <QtTest>

using namespace velorin;

class TestSortKeys : public QObject {
    Q_OBJECT
private slots:
    void songTitleKeys_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("key");
        // Digit runs shorter than ten are filled with zeros to ten places; runs of ten or more are
        // left alone.
        QTest::newRow("short digit run padded") << "Track 2" << "track 0000000002";
        QTest::newRow("two digits padded") << "Track 10" << "track 0000000010";
        QTest::newRow("ten digits stay") << "x1234567890" << "x1234567890";
        QTest::newRow("eleven digits stay") << "12345678901 b" << "12345678901 b";
        QTest::newRow("several runs") << "1-22" << "0000000001-0000000022";
        // Each part is treated on its own: Love is lowercased, 2 is padded, and 中国 (zhong guo)
        // shrinks to zg.
        QTest::newRow("mixed scripts") << "Love 2 中国" << "love 0000000002 zg";
        // The character 〇 lies outside the main block of Chinese ideographs, so a plain range test
        // would miss it.
        QTest::newRow("ling character") << "〇七" << "lq";
        QTest::newRow("empty") << "" << "";
    }
    void songTitleKeys()
    {
        QFETCH(QString, title);
        QFETCH(QString, key);
        Song song{.title = title};
        computeSongSortKeys(song);
        // An empty title must give a key that is present but empty, not an absent one.
        QCOMPARE(song.titleAlpha, std::optional<QString>(key));
    }

    void paddedTitlesSortNumerically()
    {
        Song a{.title = "Track 2"}, b{.title = "Track 10"};
        computeSongSortKeys(a);
        computeSongSortKeys(b);
        // Without padding "track 10" would come first, because the character 1 sorts before 2.
        QVERIFY(*a.titleAlpha < *b.titleAlpha);
    }

    void otherKeysAreNotPadded()
    {
        Song song{.title = "T", .album = "Vol 2 专辑", .artists = {"A", "B"}};
        computeSongSortKeys(song);
        // Artist names are joined with no separator before comparison, and a song without artists
        // still gets an empty key.
        QCOMPARE(*song.artistAlpha, QString("ab"));
        QCOMPARE(*song.albumAlpha, QString("vol 2 zj"));
        Song noArtists;
        computeSongSortKeys(noArtists);
        QCOMPARE(*noArtists.artistAlpha, QString());

        Album album{.title = "Vol 2", .artists = {"周杰伦", "X"}};
        computeAlbumSortKeys(album);
        QCOMPARE(*album.titleAlpha, QString("vol 2"));
        QCOMPARE(*album.artistAlpha, QString("zjlx"));

        const Genre genre("navidrome", "S1", "default", "Rock 2", "Rock 2");
        QCOMPARE(genre.titleAlpha, QString("rock 2"));
    }

    void surrogatePairsAreCopied()
    {
        // U+20000 is a CJK ideograph outside the BMP: its halves are not Chinese units.
        const QString text = QString::fromUcs4(U"\U00020000A");
        // The pair passes through intact while the letter after it is still lowercased.
        QCOMPARE(pinyinSortKey(text), QString::fromUcs4(U"\U00020000a"));
    }

    void fullPinyinKeepsWholeSyllables()
    {
        QCOMPARE(fullPinyin(u"中国", u" "), QString("zhong guo"));
        // Unlike the sort keys, full pinyin keeps the case of Latin text, and without a separator
        // argument the syllables run together.
        QCOMPARE(fullPinyin(u"我的PC"), QString("wodePC"));
        // The vowel ü is spelled v, so 绿 reads lv.
        QCOMPARE(fullPinyin(u"绿〇"), QString("lvling"));
        QVERIFY(isChineseChar(u'爱'));
        QVERIFY(!isChineseChar(u'a'));
    }

    void indexLetters_data()
    {
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<QString>("letter");
        QTest::newRow("latin") << std::optional<QString>("beatles") << "B";
        QTest::newRow("chinese") << std::optional<QString>("中国") << "Z";
        QTest::newRow("chinese vowel") << std::optional<QString>("爱") << "A";
        QTest::newRow("digits") << std::optional<QString>("1975") << "#";
        // Accents are not stripped, so É does not count as E and falls under the catch-all sign,
        // as do digits, punctuation and missing names.
        QTest::newRow("accented latin") << std::optional<QString>("Émile") << "#";
        QTest::newRow("punctuation") << std::optional<QString>("!!!") << "#";
        QTest::newRow("empty") << std::optional<QString>("") << "#";
        QTest::newRow("absent") << std::optional<QString>() << "#";
    }
    void indexLetters()
    {
        QFETCH(std::optional<QString>, name);
        QFETCH(QString, letter);
        QCOMPARE(artistIndexLetter(name), letter);
    }

    void genresOrderByCodeUnits()
    {
        const Genre a("s", "1", "d", "b", "Blues"), b("s", "1", "d", "j", "Jazz"), c("s", "1", "d", "z", "爵士");
        // For unequal genres just the sign of the result is fixed, so callers should not depend on
        // its size.
        QVERIFY(compareGenres(a, b) < 0);
        QVERIFY(compareGenres(b, a) > 0);
        QCOMPARE(compareGenres(a, a), 0);
        QCOMPARE(c.titleAlpha, QString("js"));
    }
};

QTEST_GUILESS_MAIN(TestSortKeys)
#include "tst_sort_keys.moc"
