/*
 * Puts one SELECT through two ways of making songs, row maps handed to SongRow::fromRow and the
 * typed SongRowReader::readAll, and demands the same songs or the same error from both. rowSelect
 * writes the SELECT out of literals, so no table has to be filled and a column can hold a value of
 * any SQLite type. outcomeOf runs one of the readers and turns its songs into text through
 * describe, or keeps the error message. The two outcomes are then compared as plain strings, the
 * map one serving as the reference. A last test checks that a failed read leaves the connection
 * usable.
 */
#include "database/row_values.h"
#include "database/song_row.h"
#include "database/song_row_reader.h"

#include "db_fixture.h"

#include <QJsonDocument>
#include <QtTest>

using namespace velorin;

namespace {

// Every value a read song holds, as text: the row columns, the local ones and the in-memory ones.
QString describe(const SongRow& song)
{
    // The row columns come from toJson; what follows is added under further keys, so that one
    // string comparison covers the whole song.
    QJsonObject json = song.toJson();
    // The "local." prefix keeps these columns from replacing a row column of the same name, since
    // insert overwrites an existing key.
    if (song.local) {
        const SqlRow local = song.local->toRow();
        for (auto it = local.constBegin(); it != local.constEnd(); ++it)
            json.insert(QStringLiteral("local.") + it.key(), QJsonValue::fromVariant(it.value()));
    }
    // Tells a song without local state from one whose local state is there but holds no values.
    json.insert(QStringLiteral("has_local"), bool(song.local));
    json.insert(QStringLiteral("remove_id"), song.removeId ? QJsonValue(*song.removeId) : QJsonValue());
    // The size goes after the joined text because join gives an empty string both for an empty
    // list and for a list of one empty text: the first becomes "0", the second "1".
    json.insert(QStringLiteral("artists"), song.artists.join(QStringLiteral("|")) + QString::number(song.artists.size()));
    // Milliseconds are kept so that a reader losing them is noticed. An absent date gives "-",
    // while a date that is present but invalid gives an empty string.
    json.insert(QStringLiteral("starred_local"), song.starred ? song.starred->toString(Qt::ISODateWithMs) : QStringLiteral("-"));
    // QString's comparison treats null and empty as equal, so the difference between a NULL lyric
    // and an empty one needs a key of its own. An absent lyric counts as false.
    json.insert(QStringLiteral("null_lyric"), song.lyric ? song.lyric->isNull() : false);
    // QJsonObject keeps its keys sorted, so equal songs give equal text whatever the order of the
    // inserts above.
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

// What one reader made of a SELECT. An empty error means that the read ran to its end, also when
// it found no rows.
struct Outcome {
    QStringList rows;
    QString error;
};

// Takes a callable that returns the whole list of songs. The list is complete before the first
// text is added, so a read that throws at its second row leaves rows empty and sets just the
// error. Exceptions other than RowTypeError pass through.
template <class Read>
Outcome outcomeOf(Read read)
{
    Outcome out;
    try {
        for (const SongRow& song : read())
            out.rows << describe(song);
    } catch (const RowTypeError& e) {
        out.error = QString::fromUtf8(e.what());
    }
    return out;
}

// A song row as a SELECT of literals; `changes` replaces (or, with an empty value, drops) columns
// and adds others, in the order given after the song's own.
QString rowSelect(const QString& id, const QList<QPair<QString, QString>>& changes = {})
{
    // The values are SQL expressions, not plain texts, so a text brings its own quotes: id "1"
    // gives 'subsonic_S1_default_1' as _id, while 200 stays an integer and NULL a null.
    QList<QPair<QString, QString>> columns = {
        {"_id", "'subsonic_S1_default_" + id + "'"}, {"server_type", "'subsonic'"}, {"server_id", "'S1'"},
        {"section_id", "'default'"}, {"item_id", "'" + id + "'"}, {"title", "'Night Drive (Live) " + id + "'"},
        {"album", "'Album'"}, {"artist", "'/A/B/'"}, {"album_artist", "NULL"}, {"disc_number", "1"},
        {"disc_subtitle", "NULL"}, {"track", "3"}, {"year", "2001"}, {"cover_art_id", "'c" + id + "'"},
        {"size", "5000"}, {"content_type", "'audio/flac'"}, {"suffix", "'flac'"},
        {"starred", "'2024-01-02T03:04:05.000Z'"}, {"duration", "200"}, {"bit_rate", "320"},
        {"path", "'/m/" + id + ".flac'"}, {"play_count", "4"}, {"create_time", "'2023-05-06T07:08:09.010'"},
        {"album_id", "'al1'"}, {"artist_id", "'/1/2/'"}, {"album_artist_id", "NULL"}, {"type", "'music'"},
        {"last_play_time", "NULL"}, {"lyric", "NULL"}, {"rating", "3"}, {"title_alpha", "'x'"},
        {"artist_alpha", "'y'"}, {"album_alpha", "'z'"}, {"sync_id", "'run1'"}, {"album_peak", "0.5"},
        {"track_peak", "0.25"}, {"album_gain", "-1.5"}, {"track_gain", "2"}, {"folder_id", "NULL"},
        {"media_source_id", "NULL"}, {"cached_file_path", "NULL"}, {"recommend_date", "NULL"},
        {"last_queue_order", "NULL"}, {"lyric_offset", "NULL"}, {"saved_lyrics", "NULL"}, {"last_play_progress", "NULL"},
    };
    // A replaced value keeps its column's place. That matters when selects are joined by UNION
    // ALL, which matches columns by position and takes their names from the first select.
    for (const auto& change : changes) {
        const QString& name = change.first;
        const QString& value = change.second;
        const auto at = std::find_if(columns.begin(), columns.end(), [&](const auto& c) { return c.first == name; });
        if (value.isEmpty() && at != columns.end())
            columns.erase(at);
        else if (at != columns.end())
            at->second = value;
        else
            columns.append({name, value});
    }
    QStringList parts;
    for (const auto& [name, value] : columns)
        parts << value + " AS " + name;
    return "SELECT " + parts.join(", ");
}

} // namespace

// The typed reader answers exactly what the row maps give SongRow::fromRow, errors included.
class TestSongRowReader : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the SQL and whether reading it must end in a RowTypeError.
    void readsWhatTheRowMapsGive_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("fails");
        QTest::newRow("a plain row") << rowSelect("1") << false;
        // Consecutive rows see album go 'Album', 'Other', 'Other', '', '' and path go from a text
        // to '', NULL and back to a text. A reader that carried a value over from the row before
        // would be caught here.
        QTest::newRow("texts repeated, changed, emptied and nulled across rows")
            << rowSelect("1") + " UNION ALL " + rowSelect("2", {{"album", "'Other'"}, {"path", "''"}, {"artist", "'/C/'"}})
                   + " UNION ALL " + rowSelect("3", {{"album", "'Other'"}, {"path", "NULL"}})
                   + " UNION ALL " + rowSelect("4", {{"album", "''"}, {"path", "'/m/4.flac'"}, {"lyric", "''"}})
                   + " UNION ALL " + rowSelect("5", {{"album", "''"}, {"lyric", "''"}})
            << false;
        // remove_id and song_list_id are not among the song's own columns, so they are appended at
        // the end.
        QTest::newRow("local state and playlist columns")
            << rowSelect("1", {{"cached_file_path", "'a.mp3'"}, {"recommend_date", "'2024-02-02'"},
                               {"last_queue_order", "7"}, {"lyric_offset", "-300"}, {"saved_lyrics", "'[00:01]x'"},
                               {"last_play_progress", "120"}, {"remove_id", "'9'"}, {"song_list_id", "'p'"}})
            << false;
        // An empty value drops the column from the SELECT, which is a different case from a column
        // that is there and holds NULL.
        QTest::newRow("no local or optional columns at all")
            << rowSelect("1", {{"cached_file_path", ""}, {"recommend_date", ""}, {"last_queue_order", ""},
                               {"lyric_offset", ""}, {"saved_lyrics", ""}, {"last_play_progress", ""},
                               {"rating", ""}, {"album_peak", ""}, {"track_gain", ""}, {"sync_id", ""},
                               {"starred", ""}, {"artist", ""}, {"disc_number", ""}})
            << false;
        // The repeated names are added to the finished SQL, because rowSelect would replace the
        // first column instead of adding a second one.
        QTest::newRow("of two columns with one name the later one")
            << rowSelect("1") + ", 'Second' AS title, NULL AS disc_number, 'late.mp3' AS cached_file_path" << false;
        QTest::newRow("list texts: empty list, one slash, album artists")
            << rowSelect("1", {{"artist", "'//'"}, {"artist_id", "'/'"}, {"album_artist", "'/C/'"},
                               {"album_artist_id", "'/3/'"}})
            << false;
        // A literal in a SELECT has no declared column type, so 12345 arrives as an integer, 1.5
        // as a real and the peak 1 as an integer.
        QTest::newRow("a number in a list column, whole numbers in the real ones")
            << rowSelect("1", {{"artist", "12345"}, {"artist_id", "1.5"}, {"album_peak", "1"}, {"track_gain", "-2"}})
            << false;
        QTest::newRow("dates: unreadable, number, null, local")
            << rowSelect("1", {{"starred", "'not a date'"}, {"create_time", "20240101"},
                               {"last_play_time", "'2024-03-04T05:06:07.089'"}})
            << false;
        QTest::newRow("null rating and gains") << rowSelect("1", {{"rating", "NULL"}, {"album_gain", "NULL"}}) << false;
        QTest::newRow("no _id") << rowSelect("1", {{"_id", ""}}) << true;
        // The first row is good on its own; the error of the second must still discard it on both
        // sides.
        QTest::newRow("null title after a good row") << rowSelect("1") + " UNION ALL " + rowSelect("2", {{"title", "NULL"}}) << true;
        QTest::newRow("text in size") << rowSelect("1", {{"size", "'big'"}}) << true;
        QTest::newRow("real in track") << rowSelect("1", {{"track", "2.5"}}) << true;
        QTest::newRow("number in a text column") << rowSelect("1", {{"album_id", "17"}}) << true;
        QTest::newRow("blob in an optional text") << rowSelect("1", {{"suffix", "x'00ff'"}}) << true;
        QTest::newRow("text in a real column") << rowSelect("1", {{"track_peak", "'loud'"}}) << true;
        // WHERE 0 is true for no row, so both readers must return an empty list without an error.
        QTest::newRow("no rows") << rowSelect("1") + " WHERE 0" << false;
    }

    void readsWhatTheRowMapsGive()
    {
        QFETCH(QString, sql);
        QFETCH(bool, fails);
        test::DbFixture f;
        // Both reads run in one task on the same connection, the map one first.
        const auto [maps, typed] = test::runTask(f.db->run<std::pair<Outcome, Outcome>>([sql](SqliteConnection& c) {
            const Outcome viaMaps = outcomeOf([&] {
                QList<SongRow> songs;
                for (const SqlRow& row : c.query(sql))
                    songs << SongRow::fromRow(row);
                return songs;
            });
            return std::make_pair(viaMaps, outcomeOf([&] { return SongRowReader::readAll(c, sql); }));
        }));
        QCOMPARE(typed.error, maps.error);
        // Equal errors alone would also pass if both readers failed, or both accepted, against
        // expectation; this ties the map reader to the expected result.
        QCOMPARE(!maps.error.isEmpty(), fails);
        QCOMPARE(typed.rows, maps.rows);
    }

    // The first read stops with an exception at the text in size. The good SELECT must then give 2
    // songs, and the bad SQL, run again as plain row maps that are not converted to songs, 1 row:
    // 3 in all.
    void statementIsReusableAfterAFailedRead()
    {
        test::DbFixture f;
        const QString bad = rowSelect("1", {{"size", "'big'"}});
        const qsizetype rows = test::runTask(f.db->run<qsizetype>([bad](SqliteConnection& c) {
            try {
                SongRowReader::readAll(c, bad);
            } catch (const RowTypeError&) {
            }
            return SongRowReader::readAll(c, rowSelect("1") + " UNION ALL " + rowSelect("2")).size()
                + c.query(bad).size();
        }));
        QCOMPARE(rows, qsizetype(3));
    }
};

// Supplies main with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSongRowReader)
#include "tst_song_row_reader.moc"
