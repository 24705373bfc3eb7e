/*
 * Checks how filters and sort orders become SQL, and that text search finds the right rows when
 * that SQL runs in SQLite. The first tests compare the condition text and its arguments without a
 * database. Later ones run keywordMatch beside LIKE, and Database::rowsContaining beside a
 * contains_text query, and expect the same answer, also after the table changes. The type of the
 * current server comes from a global provider, which decides the rating scale, so it is reset
 * after each test.
 */
#include "database/folded_text_index.h"
#include "database/row_values.h"
#include "database/sql_filters.h"

#include "db_fixture.h"

#include <QtTest>

using namespace velorin;

namespace {

// The keyword condition of a song search: one argument looked for in four columns. The songs table
// goes by the alias a here, unlike in the album and artist conditions.
const QString kSongKeyword = "contains_text(?, a.title, a.album, a.artist, a.album_artist)";

} // namespace

class TestSqlFilters : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row. Without it a provider set by
    // one test, such as "plex", would still double the stars in the next.
    void cleanup() { setCurrentServerTypeProvider(nullptr); }

    // The filters must give exactly this text, with the arguments in the order of their question
    // marks.
    void songWhere_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QList<FilterItem>>("filters");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantList>("args");
        const QString love = "love";
        // Filters count stars out of 5, but jellyfin rates out of 10, so 4 stars become 4 * 10 / 5
        // = 8.0. On subsonic, in the next row, they stay 4.0. The keyword is passed in lower case.
        QTest::newRow("keyword and stars on jellyfin")
            << "jellyfin" << QList<FilterItem>{{FilterType::keyword, "Love"}, {FilterType::stars, 4}}
            << kSongKeyword + " AND a.rating = ?" << QVariantList{love, 8.0};
        QTest::newRow("keyword and stars on subsonic")
            << "subsonic" << QList<FilterItem>{{FilterType::keyword, "Love"}, {FilterType::stars, 4}}
            << kSongKeyword + " AND a.rating = ?" << QVariantList{love, 4.0};
        // The genre filter adds no condition to a song search, so no AND may be left behind the
        // keyword.
        QTest::newRow("trailing AND is cut")
            << "subsonic" << QList<FilterItem>{{FilterType::keyword, "Love"}, {FilterType::genre, "g"}}
            << kSongKeyword << QVariantList{love};
        // A LIKE wildcard in the keyword is a plain character.
        QTest::newRow("keyword with a wildcard")
            << "subsonic" << QList<FilterItem>{{FilterType::keyword, "50%_Off"}}
            << kSongKeyword << QVariantList{"50%_off"};
        // Here the filter without a condition comes first, so no AND may stand in front. The
        // favorite condition needs no argument.
        QTest::newRow("genre then favorite")
            << "subsonic" << QList<FilterItem>{{FilterType::genre, "g"}, {FilterType::favorite, true}}
            << "a.starred is not null" << QVariantList{};
        // The range includes both ends: the decade of 1990 runs from 1990 to 1999.
        QTest::newRow("decade")
            << "subsonic" << QList<FilterItem>{{FilterType::decade, QVariant::fromValue(DecadeRange::of(1990))}}
            << "year >= ? AND year <= ?" << QVariantList{1990, 1999};
        // The artist id is wrapped in slashes because the id columns hold lists like /1/2/: "/7/"
        // finds the whole id 7 but not 17. The file type is lowered to match the stored suffix,
        // and "%(%)" asks for a title with something in parentheses at its end.
        QTest::newRow("the rest")
            << "subsonic"
            << QList<FilterItem>{{FilterType::artist, "7"}, {FilterType::album, "al"}, {FilterType::fileType, "FLAC"},
                                 {FilterType::multipleVersions, true}, {FilterType::maxDuration, 300},
                                 {FilterType::serverId, "S1"}, {FilterType::sectionId, "default"}}
            << "contains_text(?, a.artist_id, a.album_artist_id) AND a.album_id = ? AND a.suffix = ? AND a.title like ? "
               "AND a.duration <= ? AND a.server_id = ? AND a.section_id = ?"
            << QVariantList{"/7/", "al", "flac", "%(%)", 300, "S1", "default"};
        QTest::newRow("artist id with a LIKE wildcard")
            << "subsonic" << QList<FilterItem>{{FilterType::artist, "a_1"}}
            << "contains_text(?, a.artist_id, a.album_artist_id)" << QVariantList{"/a_1/"};
    }

    // The provider is called when the clause is built, so it holds its own copy of the server
    // name.
    void songWhere()
    {
        QFETCH(QString, server);
        QFETCH(QList<FilterItem>, filters);
        QFETCH(QString, text);
        QFETCH(QVariantList, args);
        setCurrentServerTypeProvider([server]() { return server; });
        const auto where = songWhereClause(filters);
        QVERIFY(where);
        QCOMPARE(where->text, text);
        QCOMPARE(where->args, args);
        // Each question mark needs one argument; a mismatch would bind values to the wrong
        // conditions or make the query fail.
        QCOMPARE(where->text.count('?'), where->args.size());
    }

    // Filters that lead to no condition must give no clause at all, rather than an empty text that
    // would leave a bare WHERE in the query.
    void absentWhere_data()
    {
        QTest::addColumn<QList<FilterItem>>("filters");
        QTest::newRow("empty") << QList<FilterItem>{};
        QTest::newRow("genre and folder") << QList<FilterItem>{{FilterType::genre, "g"}, {FilterType::folder, "f"}};
        // The value must be a DecadeRange; a bare year is not turned into one, and the filter is
        // passed over.
        QTest::newRow("decade without range") << QList<FilterItem>{{FilterType::decade, 1990}};
    }

    void absentWhere()
    {
        QFETCH(QList<FilterItem>, filters);
        QVERIFY(!songWhereClause(filters));
        QVERIFY(!albumWhereClause(filters));
        QVERIFY(!artistWhereClause(filters));
    }

    // QVariant could convert the text "4" to a number, but the filter insists on the type and
    // throws.
    void starsMustBeAnInteger()
    {
        QVERIFY_THROWS_EXCEPTION(RowTypeError, songWhereClause({{FilterType::stars, "4"}}));
    }

    // Albums and artists use the same filters with other columns and no alias. On plex 3 stars
    // become 6.0.
    void albumAndArtistWhere()
    {
        setCurrentServerTypeProvider([]() { return QString("plex"); });
        const auto album = albumWhereClause({{FilterType::keyword, "X"}, {FilterType::stars, 3},
                                             {FilterType::albumType, QVariant::fromValue(AlbumType::live)},
                                             {FilterType::serverType, "plex"}});
        // The OR pair stands in parentheses because AND binds tighter: without them a title in one
        // style would match whatever the other conditions say. The two patterns cover ASCII and
        // full-width parentheses.
        QCOMPARE(album->text, QString("contains_text(?, title, artist, album_artist) AND "
                                      "rating = ? AND (title like ? OR title like ?) AND server_type = ?"));
        QCOMPARE(album->args, (QVariantList{"x", 6.0, "%(live)%", "%（live）%", "plex"}));
        QCOMPARE(albumWhereClause({{FilterType::albumType, QVariant::fromValue(AlbumType::track)}})->text, QString("song_count = 1"));
        QCOMPARE(albumWhereClause({{FilterType::albumType, QVariant::fromValue(AlbumType::compilation)}})->text,
            QString("song_count >= 100"));

        // An album filter has no meaning for artists and adds nothing.
        const auto artist = artistWhereClause({{FilterType::keyword, "Ab"}, {FilterType::favorite, true}, {FilterType::album, "x"}});
        QCOMPARE(artist->text, QString("contains_text(?, name) AND starred is not null"));
        QCOMPARE(artist->args, QVariantList{"ab"});
    }

    // The keyword match must find exactly what LIKE '%keyword%' finds, SQLite's own LIKE being the judge.
    void keywordMatchAgreesWithLike_data()
    {
        // The text is a QVariant so that NULL and a number can be bound as they are.
        QTest::addColumn<QVariant>("text");
        QTest::addColumn<QString>("keyword");
        QTest::newRow("ASCII case") << QVariant("Hello World") << "wORLD";
        QTest::newRow("no match") << QVariant("Hello") << "help";
        QTest::newRow("at the end") << QVariant("abcab") << "cab";
        // The match starts at the second character. After "aa" is followed by another "a", the
        // search must go on from there and not behind the characters already compared.
        QTest::newRow("partial then full") << QVariant("aaab") << "aab";
        QTest::newRow("longer than the text") << QVariant("ab") << "abc";
        QTest::newRow("empty keyword") << QVariant("x") << "";
        QTest::newRow("empty text, empty keyword") << QVariant("") << "";
        QTest::newRow("null text") << QVariant() << "";
        // SQLite's LIKE ignores case for ASCII letters only, so É and é are different characters.
        // That holds in the next row too, where the keyword ends in É and the text has é.
        QTest::newRow("accents are not folded") << QVariant("ÉTÉ") << "été";
        QTest::newRow("accents match as they are") << QVariant("Café del Mar") << "CAFÉ";
        QTest::newRow("Chinese") << QVariant("周杰伦 - 晴天") << "晴天";
        QTest::newRow("Chinese, absent") << QVariant("周杰伦") << "杰周";
        // An integer column is compared by its text: "1984" contains "98".
        QTest::newRow("number column") << QVariant(1984) << "98";
        QTest::newRow("brackets are plain") << QVariant("Song (Live) [2001]") << "(live) [";
        QTest::newRow("apostrophe") << QVariant("Don't Stop") << "N'T s";
    }

    void keywordMatchAgreesWithLike()
    {
        QFETCH(QVariant, text);
        QFETCH(QString, keyword);
        test::DbFixture f;
        const SqlWhere match = keywordMatch({"a.v"}, keyword);
        QVERIFY(match.text.startsWith("contains_text("));
        // LIKE is a fair judge here because none of the keywords contains "%" or "_"; those two
        // are tested on their own further down.
        const QString pattern = QLatin1Char('%') + keyword + QLatin1Char('%');
        // LIKE gives NULL for a NULL text, and coalesce makes that a plain 0 on both sides. The
        // arguments follow the question marks from left to right, so the text itself, bound inside
        // the FROM part, comes last.
        const SqlRows rows = test::runTask(f.db->rawQuery(
            "SELECT coalesce(" + match.text + ", 0) AS ours, coalesce(a.v LIKE ?, 0) AS theirs FROM (SELECT ? AS v) a",
            QVariantList{match.args.first(), pattern, text}));
        QCOMPARE(rows.first().value("ours").toInt(), rows.first().value("theirs").toInt());
    }

    // All three albums are from 1995 and pass the decade, so the title decides. "Love (Live)"
    // matches the ASCII pattern, "love（LIVE）" the full-width one, as LIKE ignores the case of
    // LIVE, and "Other" matches neither: 2 rows.
    void whereRunsOnTheTables()
    {
        test::DbFixture f;
        for (const QString title : {"Love (Live)", "Other", "love（LIVE）"}) {
            test::runTask(f.db->insert("album", QVariantMap{{"_id", title}, {"server_type", "subsonic"}, {"server_id", "S1"},
                {"section_id", "default"}, {"item_id", title}, {"title", title}, {"artist", "//"}, {"year", 1995},
                {"cover_art_id", ""}, {"duration", 0}, {"create_time", "x"}, {"artist_id", "//"}, {"song_count", 2}}));
        }
        const auto live = albumWhereClause({{FilterType::albumType, QVariant::fromValue(AlbumType::live)},
                                            {FilterType::decade, QVariant::fromValue(DecadeRange::of(1990))}});
        const SqlRows rows = test::runTask(f.db->rawQuery("SELECT title FROM album WHERE " + live->text, live->args));
        QCOMPARE(rows.size(), 2);
    }

    void jsonTextArrayReadsBackAsItsTexts_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("none") << QStringList{};
        QTest::newRow("plain and empty") << QStringList{"subsonic_S1_default_1", "", "雨天"};
        // Quotes and backslashes have a meaning inside a JSON string and must be escaped to come
        // back as themselves.
        QTest::newRow("quotes and backslashes") << QStringList{"a\"b", "c\\d", "\\\"", "\""};
        // JSON does not allow bare characters below U+0020 in a string; U+0001 and U+001F are the
        // ends of that range apart from zero.
        QTest::newRow("control characters") << QStringList{QStringLiteral("tab\tnew\nline"), QString(QChar(1)), QString(QChar(0x1f))};
        // Such a character takes two UTF-16 units in a QString, and they must stay together.
        QTest::newRow("outside the basic plane") << QStringList{QStringLiteral("\U0001F3B5 song")};
    }
    // The keys of a selection reach json_each through this text: each must come back unchanged.
    void jsonTextArrayReadsBackAsItsTexts()
    {
        QFETCH(QStringList, texts);
        test::DbFixture f;
        QStringList read;
        // The key of an array element is its position, so ordering by it returns the texts in the
        // order they went in. An empty list gives no rows.
        for (const SqlRow& row : test::runTask(f.db->rawQuery(
                 "SELECT value FROM json_each(?) ORDER BY key", {jsonTextArray(texts)})))
            read << row.value("value").toString();
        QCOMPARE(read, texts);
    }

    // The in-memory folded index must find the rows the SQL match finds, and follow changes.
    void foldedIndexAgreesWithTheSqlMatch()
    {
        test::DbFixture f;
        Database& db = *f.db;
        test::runTask(db.execute("CREATE TABLE t (a TEXT, b TEXT)"));
        // NULL, empty, accented and Chinese texts, with the word sought at times in the second
        // column alone.
        const QList<QPair<QVariant, QVariant>> rows{{"Hello World", QVariant()}, {QVariant(), "WORLDS apart"},
            {"Café", "ÉTÉ"}, {"周杰伦 - 晴天", "x"}, {"abcab", "aab"}, {"", ""}, {"Song (Live) [2001]", "Don't"}};
        for (const auto& [a, b] : rows)
            test::runTask(db.execute("INSERT INTO t (a, b) VALUES (?, ?)", {a, b}));
        // The reference answer: row ids in ascending order. rowsContaining must give the same ids
        // in the same order, since the two lists are compared directly.
        auto sqlMatch = [&](const QString& needle) {
            QList<qint64> ids;
            for (const SqlRow& row : test::runTask(db.rawQuery("SELECT rowid FROM t WHERE contains_text(?, a, b) ORDER BY rowid", {needle})))
                ids << row.value("rowid").toLongLong();
            return ids;
        };
        // Among them are needles that cross a space, like "o w" in "Hello World", a single letter,
        // and some found in no row, like "zzz".
        const QStringList needles{"world", "WORLD", "ds a", "café", "CAFÉ", "été", "晴天", "杰周", "cab", "aab", "ab", "(live) [",
            "n't", "zzz", "d", "o w"};
        for (const QString& needle : needles) {
            QVERIFY(FoldedTextIndex::canSearch(needle));
            QCOMPARE(test::runTask(db.rowsContaining("t", {"a", "b"}, needle)), sqlMatch(needle));
        }
        // The index does not take every needle: an empty one and one with the control character
        // U+0001 are refused, so canSearch has to be asked before the index is used.
        QVERIFY(!FoldedTextIndex::canSearch(""));
        QVERIFY(!FoldedTextIndex::canSearch(QString(QChar(1)) + "a"));

        // A change shows in the next search.
        test::runTask(db.execute("UPDATE t SET b = 'new world' WHERE a = 'Café'"));
        test::runTask(db.execute("DELETE FROM t WHERE a = 'Hello World'"));
        QCOMPARE(test::runTask(db.rowsContaining("t", {"a", "b"}, "world")), sqlMatch("world"));
        // Two rows are left: "WORLDS apart" and the changed "Café" row, as "Hello World" is
        // deleted. The count makes sure that the two searches above did not agree on an empty
        // answer.
        QCOMPARE(sqlMatch("world").size(), 2);
    }

    // "%" and "_" in a keyword are characters to find, not LIKE wildcards.
    void keywordWildcardsAreLiteral_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("found");
        // As a LIKE pattern "50%" would also find "500 Off", and in the next rows "a_1" would find
        // "/ab1/" and "%_" any text that is not empty.
        QTest::newRow("percent") << "50%" << QStringList{"50% Off"};
        QTest::newRow("underscore") << "a_1" << QStringList{"/a_1/"};
        QTest::newRow("both") << "%_" << QStringList{"100%_sure"};
        // The needle is a backslash followed by s, so "back\", which ends in the backslash, must
        // not be found.
        QTest::newRow("backslash") << "\\s" << QStringList{"back\\slash"};
    }
    void keywordWildcardsAreLiteral()
    {
        QFETCH(QString, keyword);
        QFETCH(QStringList, found);
        test::DbFixture f;
        test::runTask(f.db->execute("CREATE TABLE t (v TEXT)"));
        for (const QString v : {"50% Off", "500 Off", "/a_1/", "/ab1/", "100%_sure", "100 sure", "back\\slash", "back\\"})
            test::runTask(f.db->execute("INSERT INTO t (v) VALUES (?)", {v}));
        const SqlWhere match = keywordMatch({"v"}, keyword);
        QStringList got;
        for (const SqlRow& row : test::runTask(f.db->rawQuery("SELECT v FROM t WHERE " + match.text + " ORDER BY rowid", match.args)))
            got << row.value("v").toString();
        QCOMPARE(got, found);
    }

    // The folded index reads only the rows that changed since the last search; whatever the
    // change, its answer stays the SQL match's.
    void foldedIndexFollowsChanges_data()
    {
        // The statements run one after the other on a table whose index was already built by a
        // first search. SEARCH and MANY are not SQL but markers that the test carries out itself.
        QTest::addColumn<QStringList>("statements");
        QTest::newRow("update") << QStringList{"UPDATE t SET a = 'Blue Moon' WHERE rowid = 2"};
        // Column n is not searched, so the row changes while the answer must stay the same.
        QTest::newRow("update of another column") << QStringList{"UPDATE t SET n = 5 WHERE rowid = 1"};
        QTest::newRow("delete") << QStringList{"DELETE FROM t WHERE a = 'Blue Sky'"};
        QTest::newRow("insert") << QStringList{"INSERT INTO t (a, b) VALUES ('new BLUE', NULL)"};
        // The new row conflicts with the unique key k1, so SQLite deletes row 1 on its own and
        // adds the new row under id 5.
        QTest::newRow("replace") << QStringList{"INSERT OR REPLACE INTO t (k, a, b) VALUES ('k1', 'Red', 'red')"};
        // Replacing k3 frees row id 3, which the second statement gives to another row. The old
        // text of that id must not answer any more: "蓝" may not find row 3, while "blue" must.
        QTest::newRow("replace, then the freed row id taken")
            << QStringList{"INSERT OR REPLACE INTO t (k, a, b) VALUES ('k3', 'Grey', NULL)",
                           "INSERT INTO t (rowid, k, a) VALUES (3, 'k9', 'blue again')"};
        // The search in the middle sees the uncommitted changes, so the index takes them in. After
        // the rollback, rows 1 and 4 must be found by their former texts again.
        QTest::newRow("rolled back") << QStringList{"BEGIN", "UPDATE t SET a = 'Green' WHERE rowid = 1",
                                                    "DELETE FROM t WHERE rowid = 4", "SEARCH", "ROLLBACK"};
        // Once the table is empty SQLite starts again at row id 1, so the new row takes the id of
        // a former one.
        QTest::newRow("whole table deleted, then filled")
            << QStringList{"DELETE FROM t", "INSERT INTO t (k, a) VALUES ('z', 'blue')"};
        QTest::newRow("many rows, one at a time") << QStringList{"MANY"};
        // One statement adds 5000 rows, of which each third, 1666 in all, is 'Blue'.
        QTest::newRow("more rows than are read one by one")
            << QStringList{"WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 5000) "
                           "INSERT INTO t (k, a) SELECT 'm' || i, CASE i % 3 WHEN 0 THEN 'Blue' ELSE 'sky' END FROM c"};
    }
    // Searches once to build the index, applies the statements and searches again, each time
    // holding the index against contains_text for all needles. The rows get the ids 1 to 4 in the
    // order of insertion, which the statements rely on.
    void foldedIndexFollowsChanges()
    {
        QFETCH(QStringList, statements);
        test::DbFixture f;
        Database& db = *f.db;
        test::runTask(db.execute("CREATE TABLE t (k TEXT UNIQUE, a TEXT, b TEXT, n INTEGER)"));
        const QList<QStringList> rows{{"k1", "Blue Sky", "x"}, {"k2", "Sky", "blue"}, {"k3", "蓝天 Blue", ""}, {"k4", "Café", "bleu"}};
        for (const QStringList& r : rows)
            test::runTask(db.execute("INSERT INTO t (k, a, b) VALUES (?, ?, ?)", {r[0], r[1], r[2]}));
        // Some of these, like "moon", "grey" and "green", appear only through a statement. Others,
        // like "ue s" in "Blue Sky", can disappear through one.
        const QStringList needles{"blue", "sky", "蓝", "café", "red", "moon", "grey", "green", "ue s"};
        auto check = [&] {
            for (const QString& needle : needles) {
                QList<qint64> sql;
                for (const SqlRow& row : test::runTask(db.rawQuery(
                         "SELECT rowid FROM t WHERE contains_text(?, a, b) ORDER BY rowid", {needle})))
                    sql << row.value("rowid").toLongLong();
                // Rows deleted unseen may linger in the index; the search's query by row id drops them.
                QList<qint64> ours;
                for (const qint64 id : test::runTask(db.rowsContaining("t", {"a", "b"}, needle)))
                    if (!test::runTask(db.rawQuery("SELECT 1 FROM t WHERE rowid = ?", {id})).isEmpty())
                        ours << id;
                // QVERIFY2 returns from the lambda and not from the test, so after a mismatch the
                // remaining statements still run, though the test counts as failed.
                QVERIFY2(ours == sql, qPrintable(needle));
            }
        };
        // This has to come before the statements: an index first built afterwards would read the
        // final table and prove nothing about following changes.
        check(); // built
        for (const QString& statement : statements) {
            if (statement == "SEARCH") {
                check();
            } else if (statement == "MANY") {
                // Past the rows kept apart from the packed text, which is then packed again.
                for (int i = 0; i < 2100; ++i)
                    test::runTask(db.execute("INSERT INTO t (k, a) VALUES (?, ?)", {QString::number(i), i % 7 ? "Sky" : "blue"}));
                check();
                // The comparison is exact, so it changes the 300 rows just added as 'blue', each
                // seventh of 2100, and leaves "Blue Sky" alone. "blue" must then lose those rows
                // and "moon" gain them.
                test::runTask(db.execute("UPDATE t SET a = 'Moon' WHERE a = 'blue'"));
            } else {
                test::runTask(db.execute(statement));
            }
        }
        check();
    }

    // Without a provider, and with one that returns an empty name, the server type falls back to
    // subsonic. The scale is the highest rating a server type uses, 10 or 5.
    void currentServerAndScale()
    {
        QCOMPARE(currentServerType(), QString("subsonic"));
        setCurrentServerTypeProvider([]() { return QString(); });
        QCOMPARE(currentServerType(), QString("subsonic"));
        for (const char* ten : {"jellyfin", "emby", "plex"})
            QCOMPARE(ratingScale(ten), 10.0);
        for (const char* five : {"subsonic", "navidrome", "audioStation"})
            QCOMPARE(ratingScale(five), 5.0);
    }

    // A filter that is already there wins: server "X" is kept although "S1" is offered, and just
    // the section is added. The list is changed in place, and a second call adds nothing. Without
    // a list a new one is returned, server first and section second.
    void withServerSectionAddsWhatIsMissing()
    {
        QList<FilterItem> hasServer{{FilterType::serverId, "X"}};
        withServerSection(hasServer, "S1", "default");
        QCOMPARE(hasServer.size(), 2);
        QCOMPARE(hasServer[0].value.toString(), QString("X"));
        QCOMPARE(hasServer[1].type, FilterType::sectionId);
        withServerSection(hasServer, "S1", "default");
        QCOMPARE(hasServer.size(), 2);
        const QList<FilterItem> fresh = withServerSection(std::nullopt, "S1", "sec");
        QCOMPARE(fresh.size(), 2);
        QCOMPARE(fresh[0].value.toString(), QString("S1"));
        QCOMPARE(fresh[1].value.toString(), QString("sec"));
    }

    void orderBy()
    {
        // For songs a random order makes any further sort pointless, so the rest is dropped; for
        // albums, in the next check, it is kept.
        QCOMPARE(songOrderBy(QList<SortType>{SortType::random, SortType::nameAsc}), QString("random()"));
        QCOMPARE(albumOrderBy(QList<SortType>{SortType::random, SortType::nameAsc}), QString("random(), title_alpha ASC"));
        QCOMPARE(songOrderBy(QList<SortType>{SortType::albumAsc, SortType::addTimeDesc}),
            QString("disc_number, track, album_alpha ASC, create_time DESC"));
        QCOMPARE(albumOrderBy(SortType::starTimeDesc), QString("create_time DESC"));
        QCOMPARE(albumOrderBy(SortType::addTimeDesc), QString("create_time DESC"));
        QCOMPARE(songOrderBy(SortType::playCountDesc), QString("play_count DESC"));
        QCOMPARE(songOrderBy(SortType::idAsc), QString("item_id ASC"));
    }

    // A sort type splits into the server's name for the sort and a flag for the direction. The
    // random sort has no direction and reports false.
    void serverSorts_data()
    {
        QTest::addColumn<SortType>("type");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<bool>("descending");
        QTest::newRow("ratingDesc") << SortType::ratingDesc << "rating" << true;
        QTest::newRow("random") << SortType::random << "random" << false;
        QTest::newRow("addTimeDesc") << SortType::addTimeDesc << "recentAdd" << true;
        QTest::newRow("publishTimeAsc") << SortType::publishTimeAsc << "productionYear" << false;
        QTest::newRow("playCountDesc") << SortType::playCountDesc << "oftenPlay" << true;
        QTest::newRow("playTimeAsc") << SortType::playTimeAsc << "recentPlay" << false;
        QTest::newRow("idDesc") << SortType::idDesc << "id" << true;
    }

    void serverSorts()
    {
        QFETCH(SortType, type);
        QFETCH(QString, sort);
        QFETCH(bool, descending);
        // ServerSortKey is compared as a whole, so the name and the direction must both be right.
        QCOMPARE(sortTypeToServerSort(type), (ServerSortKey{sort, descending}));
    }
};

QTEST_GUILESS_MAIN(TestSqlFilters)
#include "tst_sql_filters.moc"
