// The rules of the duplicate and unorganized finders: grouping by title, ranking the copies,
// the delete command with its highlight, and the folder-depth outliers.

#include "pages/library_tools/delete_command.h"
#include "pages/library_tools/duplicate_entries.h"
#include "pages/library_tools/duplicate_groups.h"
#include "pages/library_tools/unorganized_songs.h"

#include <QtTest>

using namespace velorin;

namespace {

// Builds a song with just an id, a row key and a title; the other fields keep their defaults, so a
// test sets only what its rule looks at. The row key is a fixed prefix plus the id: "t1" becomes
// "subsonic_S1_default_t1".
SongRow titled(const QString& id, const QString& title)
{
    SongRow row;
    row.id = id;
    row.rowKey = QStringLiteral("subsonic_S1_default_") + id;
    row.title = title;
    return row;
}

QStringList idsOf(const QList<SongRow>& rows)
{
    QStringList ids;
    for (const SongRow& r : rows)
        ids << r.id;
    return ids;
}

// "t1" … "tN" with the titles given.
QList<SongRow> songsTitled(const QStringList& titles)
{
    QList<SongRow> rows;
    for (int i = 0; i < titles.size(); ++i)
        rows << titled(QStringLiteral("t%1").arg(i + 1), titles[i]);
    return rows;
}

// "p1" … with the paths given; an empty text is a song without path.
QList<SongRow> songsAt(const QStringList& paths)
{
    QList<SongRow> rows;
    for (int i = 0; i < paths.size(); ++i) {
        // Each song gets the same title, so the path is the one thing that can tell the songs
        // apart for the finder. Numbering starts at 1: the first path belongs to "p1".
        SongRow row = titled(QStringLiteral("p%1").arg(i + 1), QStringLiteral("Song"));
        if (!paths[i].isEmpty())
            row.path = paths[i];
        rows << row;
    }
    return rows;
}

// Writes groups as "title=id,id" joined with "|", keeping the order of the groups and of the songs
// inside each. One text comparison therefore checks membership, title and both orders at once. No
// groups give an empty text.
QString describe(const QList<DuplicateGroup>& groups)
{
    QStringList out;
    for (const DuplicateGroup& g : groups)
        out << g.title + u'=' + g.songIds.join(u',');
    return out.join(u'|');
}

// Puts brackets around each differing part and joins the rest unmarked. Two neighbouring plain
// parts read the same as one, while a differing run split in two would show as "[a][b]" and fail
// the comparison.
QString describeParts(const QList<CommandPart>& parts)
{
    QString out;
    for (const CommandPart& p : parts)
        out += p.differs ? u'[' + p.text + u']' : p.text;
    return out;
}

} // namespace

// Qt Test calls each slot once per row of the slot with the same name plus "_data", and QFETCH
// reads that row's columns by name. A new column therefore has to be added in the table, in each
// row and in the QFETCH lines together.
class TestSongFinders : public QObject {
    Q_OBJECT

private slots:
    void groupsByNormalizedTitle_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("groups");
        // Round brackets, plain or full-width, are cut off with their text and case is ignored, so
        // t1 to t3 meet under one key. Square brackets are not cut: "[2019]" stays part of the key
        // of t4, which is then alone and not reported. The group shows the spelling of its first
        // song.
        QTest::newRow("brackets, space and case") << QStringList{"Love Song", "love song (Live)", "LOVE SONG（伴奏）", "Love  Song [2019]"}
                                                  << "Love Song=t1,t2,t3";
        // The opening and the closing bracket need not be of the same width: "(Live）" is still one
        // run and is removed.
        QTest::newRow("mixed bracket kinds") << QStringList{"Rain (Live）", "rain"} << "Rain=t1,t2";
        // Without a closing bracket nothing is removed, so t1 and t3 match on the full text "sun
        // (live". The plain "Sun" has a different key and stays out.
        QTest::newRow("an opening bracket without its close stays") << QStringList{"Sun (Live", "Sun", "sun (live"}
                                                                    << "Sun (Live=t1,t3";
        // Both bracketed titles are reduced to nothing and so fall under one empty key. The group
        // title is empty as well, which is why the expected text starts with "=".
        QTest::newRow("bracket-only titles share the empty key") << QStringList{"(Intro)", "Song", "（Outro）"} << "=t1,t3";
        // Each bracket pair is removed by itself. Cutting from the first "(" to the last ")" would
        // leave just "A", which could not match "a b". The shown title keeps the two spaces left
        // around "(x)", while the key treats them like the single space in "a b".
        QTest::newRow("shortest bracket run only") << QStringList{"A (x) B (y)", "a b"} << "A  B=t1,t2";
        // Three has three songs and comes first although it appears last in the list. One and Two
        // have two songs each, so their keys decide: "one" sorts before "two".
        QTest::newRow("larger groups first, equal sizes in key order")
            << QStringList{"One", "Two", "two", "one", "Three", "three (x)", "THREE"} << "Three=t5,t6,t7|One=t1,t4|Two=t2,t3";
        // A title found once makes no group, so the result is an empty list and not three groups
        // of one.
        QTest::newRow("nothing repeated") << QStringList{"A", "B", "C"} << "";
    }
    void groupsByNormalizedTitle()
    {
        QFETCH(QStringList, titles);
        QFETCH(QString, groups);
        // Passes a temporary list, which the function may take over. The second half of the test
        // passes a list that stays in use here.
        QCOMPARE(describe(groupSongsByNormalizedTitle(songsTitled(titles))), groups);
        // grouping a list the caller keeps copies the songs and gives the same groups
        const QList<SongRow> kept = songsTitled(titles);
        QCOMPARE(describe(groupSongsByNormalizedTitle(kept)), groups);
        QCOMPARE(kept.size(), titles.size());
        // No title in the table is empty, so an empty one here would mean that grouping had moved
        // the text out of the caller's list.
        QVERIFY(std::all_of(kept.cbegin(), kept.cend(), [](const SongRow& song) { return !song.title.isEmpty(); }));
    }

    void theGroupCoverIsTheFirstSong()
    {
        // Both titles come down to the key "night", so there is one group and first() has
        // something to return.
        QList<SongRow> songs = songsTitled({"Night", "night (live)"});
        // Only the first song is given cover data. If the cover were built from the second one,
        // the art id, artist and server would come out empty.
        songs[0].coverArtId = QStringLiteral("c1");
        songs[0].album = QStringLiteral("Dark");
        songs[0].artists = QStringList{"A", "B"};
        songs[0].serverId = QStringLiteral("S1");
        const QVariantMap cover = groupSongsByNormalizedTitle(songs).first().cover.toMap();
        // The cover refers to the song itself, not to its album, even though the first song has an
        // album name; itemId is accordingly the song id.
        QCOMPARE(cover.value("coverType").toString(), QStringLiteral("song"));
        QCOMPARE(cover.value("itemId").toString(), QStringLiteral("t1"));
        QCOMPARE(cover.value("coverArtId").toString(), QStringLiteral("c1"));
        // Several artists are joined with "/" into one text.
        QCOMPARE(cover.value("artist").toString(), QStringLiteral("A/B"));
        QCOMPARE(cover.value("serverId").toString(), QStringLiteral("S1"));
    }

    // The badge follows the number of songs up to 9 and then stays there: 9 gives 9, 12 and 15
    // both give 9. Two is the smallest size a group can have.
    void theBadgeShowsAtMostNine_data()
    {
        QTest::addColumn<int>("songs");
        QTest::addColumn<int>("badge");
        QTest::newRow("2") << 2 << 2;
        QTest::newRow("9") << 9 << 9;
        QTest::newRow("12") << 12 << 9;
        QTest::newRow("15") << 15 << 9;
    }
    void theBadgeShowsAtMostNine()
    {
        QFETCH(int, songs);
        QFETCH(int, badge);
        QCOMPARE(duplicateBadgeCount(songs), badge);
    }

    // Copies read newest first; each column is per copy: bit rate, year, starred, album, playlists.
    void copiesAreRankedByTheirReasons_data()
    {
        QTest::addColumn<QList<qint64>>("bitRates");
        QTest::addColumn<QList<qint64>>("years");
        QTest::addColumn<QList<bool>>("starred");
        QTest::addColumn<QStringList>("albums");
        QTest::addColumn<QList<qint64>>("playlists");
        QTest::addColumn<QString>("ranked");   // item id: reasons, in rank order
        // c1 and c2 share the top rate of 320, so neither earns the bit-rate reason. Year 0 counts
        // as unknown; otherwise c1 would be the earliest. That leaves 2001, so c2 alone has a
        // reason and moves up, and c1 and c3 follow in reading order.
        QTest::newRow("a bit-rate tie gives no higher bitrate; year 0 is skipped")
            << QList<qint64>{320, 320, 128} << QList<qint64>{0, 2001, 2003} << QList<bool>{false, false, false}
            << QStringList{"x", "x", "x"} << QList<qint64>{0, 0, 0} << "c2:earliest|c1:|c3:";
        // c2 is alone at 320 and c3 alone at 1999, so each earns one reason. c1 leads nowhere and
        // drops from first to last.
        QTest::newRow("a single leader on each")
            << QList<qint64>{128, 320, 192} << QList<qint64>{2005, 2005, 1999} << QList<bool>{false, false, false}
            << QStringList{"x", "x", "x"} << QList<qint64>{0, 0, 0} << "c2:bitrate|c3:earliest|c1:";
        // c1 has four reasons and c2 only two, yet c2 is ranked first: the rank does not follow
        // from the number of reasons. The loved reason goes to both copies, as it needs no single
        // leader. Within a copy the order is bit rate, loved, album, earliest, playlist.
        QTest::newRow("every reason, in the order found")
            << QList<qint64>{128, 320} << QList<qint64>{2000, 2010} << QList<bool>{true, true}
            << QStringList{"Song", "x"} << QList<qint64>{2, 0} << "c2:bitrate,loved|c1:loved,album,earliest,playlist";
        // Equal bit rates and unknown years leave both copies without a reason. The tie must not
        // swap them, so the newest copy stays on top.
        QTest::newRow("equal scores keep their reading order")
            << QList<qint64>{128, 128} << QList<qint64>{0, 0} << QList<bool>{false, false}
            << QStringList{"x", "x"} << QList<qint64>{0, 0} << "c1:|c2:";
    }
    void copiesAreRankedByTheirReasons()
    {
        QFETCH(QList<qint64>, bitRates);
        QFETCH(QList<qint64>, years);
        QFETCH(QList<bool>, starred);
        QFETCH(QStringList, albums);
        QFETCH(QList<qint64>, playlists);
        QFETCH(QString, ranked);
        QList<SongRow> rows;
        for (int i = 0; i < bitRates.size(); ++i) {
            // The title is "Song" for each copy, so an album called "Song" in the table is what
            // triggers the same-album-name reason.
            SongRow row = titled(QStringLiteral("c%1").arg(i + 1), QStringLiteral("Song"));
            row.bitRate = bitRates[i];
            row.year = years[i];
            row.album = albums[i];
            // The expected texts depend only on whether a star time is set, so the current time
            // will do.
            if (starred[i])
                row.starred = QDateTime::currentDateTime();
            rows << row;
        }
        // Short names for the expected texts. A reason missing from this table would come out as
        // an empty text between the commas.
        const QHash<RateReason, QString> names{{RateReason::maxBitrate, "bitrate"}, {RateReason::earliestReleaseDate, "earliest"},
                                               {RateReason::loved, "loved"}, {RateReason::inPlaylist, "playlist"},
                                               {RateReason::sameAlbumName, "album"}};
        QStringList out;
        // The playlist counts run parallel to the rows: entry i belongs to copy i, in the order
        // before ranking.
        for (const DuplicateEntry& e : rankDuplicateEntries(rows, playlists)) {
            QStringList reasons;
            for (RateReason r : e.reasons)
                reasons << names.value(r);
            out << e.itemId + u':' + reasons.join(u',');
        }
        QCOMPARE(out.join(u'|'), ranked);
    }

    // The flag picks the language, false for English and true for Chinese, and the number is
    // inserted in the text.
    void theReasonTextsNameThePlaylistCount()
    {
        QCOMPARE(enumLabel(RateReason::inPlaylist, false, 3), QStringLiteral("Added to 3 playlists"));
        QCOMPARE(enumLabel(RateReason::inPlaylist, true, 3), QStringLiteral("已加入3个歌单"));
    }

    // The path is put in single quotes, where a POSIX shell expands nothing, and "--" ends the
    // options of rm. Both are needed: quotes alone would not stop a path with a leading dash from
    // being read as an option.
    void theDeleteCommandQuotesThePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("command");
        QTest::newRow("plain") << "/m/a/Song.flac" << "rm -f -- '/m/a/Song.flac'";
        // Command substitution, backquotes, double quotes and the backslash pass through
        // unchanged, since none of them has a meaning inside single quotes. The doubled backslash
        // is only C++ spelling for one.
        QTest::newRow("shell words stay text") << "/m/$(reboot)/`id`/\"x\"\\.mp3" << "rm -f -- '/m/$(reboot)/`id`/\"x\"\\.mp3'";
        // A single quote cannot stand inside single quotes. The text is closed, an escaped quote
        // is added and the text is opened again, so It's becomes It'\''s.
        QTest::newRow("a quote") << "/m/It's.mp3" << "rm -f -- '/m/It'\\''s.mp3'";
        QTest::newRow("a leading dash is no option") << "-rf /" << "rm -f -- '-rf /'";
    }
    void theDeleteCommandQuotesThePath()
    {
        QFETCH(QString, path);
        QFETCH(QString, command);
        QCOMPARE(deleteCommandFor(path), command);
    }

    // Quoting keeps a line break as it is, so the command text would run over two lines. Such
    // paths are turned down beforehand, for a line feed as well as for a carriage return; an
    // ordinary space is accepted.
    void aPathWithALineBreakIsNoCommand()
    {
        QVERIFY(pathFitsOneCommand(QStringLiteral("/m/a b.mp3")));
        QVERIFY(!pathFitsOneCommand(QStringLiteral("/m/a\nrm -rf ~.mp3")));
        QVERIFY(!pathFitsOneCommand(QStringLiteral("/m/a\r.mp3")));
    }

    void theDifferingPartIsMarked_data()
    {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QStringList>("drawn");
        // The commands agree up to "/m/" and again from "/Song.flac'" on, which leaves one letter
        // to mark in each.
        QTest::newRow("two folders") << QStringList{deleteCommandFor("/m/a/Song.flac"), deleteCommandFor("/m/b/Song.flac")}
                                     << QStringList{"rm -f -- '/m/[a]/Song.flac'", "rm -f -- '/m/[b]/Song.flac'"};
        // An empty command shares no beginning and no end with the others, so nothing is common
        // and the whole of each other command is marked. The empty one itself draws as an empty
        // text.
        QTest::newRow("a copy without path marks the others whole")
            << QStringList{deleteCommandFor("/m/a.flac"), QString(), deleteCommandFor("/m/b.flac")}
            << QStringList{"[rm -f -- '/m/a.flac']", "", "[rm -f -- '/m/b.flac']"};
        // "rm a" is used up by the common beginning. Its last "a" also matches the end of "rm aa",
        // but may not be counted twice, so the longer command keeps one marked letter and the
        // shorter has none.
        QTest::newRow("the common end never overlaps the beginning")
            << QStringList{"rm a", "rm aa"} << QStringList{"rm a", "rm a[a]"};
        QTest::newRow("equal commands are plain") << QStringList{"rm x", "rm x"} << QStringList{"rm x", "rm x"};
        // The slash before "Song" could belong to the common beginning or to the common end. The
        // beginning takes it, so "x/" is marked and not "/x". The shorter command has nothing left
        // over and shows no empty brackets.
        QTest::newRow("different lengths") << QStringList{"rm -f -- '/m/Song.flac'", "rm -f -- '/m/x/Song.flac'"}
                                           << QStringList{"rm -f -- '/m/Song.flac'", "rm -f -- '/m/[x/]Song.flac'"};
    }
    void theDifferingPartIsMarked()
    {
        QFETCH(QStringList, commands);
        QFETCH(QStringList, drawn);
        const QList<QList<CommandPart>> parts = highlightDifferences(commands);
        QStringList out;
        for (const auto& p : parts)
            out << describeParts(p);
        QCOMPARE(out, drawn);
    }

    // The depth is the number of pieces between separators, the file name included, with backslash
    // and slash treated alike. An empty piece counts too: "/Artist/02.flac" splits into "",
    // "Artist" and "02.flac", which makes 3.
    void pathDepthCountsEveryPiece_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("depth");
        QTest::newRow("backslashes") << "Artist\\Album\\01.flac" << 3;
        QTest::newRow("slashes") << "Artist/Album/02.flac" << 3;
        QTest::newRow("leading slash counts") << "/Artist/02.flac" << 3;
        QTest::newRow("file name only") << "a.flac" << 1;
    }
    void pathDepthCountsEveryPiece()
    {
        QFETCH(QString, path);
        QFETCH(int, depth);
        QCOMPARE(pathDepth(path), depth);
    }

    void unorganizedSongsAreTheDepthOutliers_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("found");
        // The names give the depth: d3 has two folders and the file name, d2 one folder, d4 three
        // folders.
        const QString d3 = QStringLiteral("A/B/s.flac");
        const QString d2 = QStringLiteral("A/s.flac");
        const QString d4 = QStringLiteral("A/B/C/s.flac");
        // Two songs differ from the seven at depth 3, but a list of nine is below the minimum of
        // ten and yields nothing.
        QTest::newRow("9 songs are not examined") << QStringList{d2, d3, d3, d3, d3, d3, d3, d3, d4} << QStringList{};
        QTest::newRow("10 songs are") << QStringList{d2, d3, d3, d3, d3, d3, d3, d3, d3, d4} << QStringList{"p1", "p10"};
        // The result is grouped by depth, in the order in which each depth first appears, and not
        // simply in list order. Depth 2 is met at p2 and depth 4 at p5, so p7 comes before p5.
        QTest::newRow("7 at depth 3, 2 at 2, 1 at 4, depth 2 first")
            << QStringList{d3, d2, d3, d3, d4, d3, d2, d3, d3, d3} << QStringList{"p2", "p7", "p5"};
        // Here depth 4 is met first and leads with its single song, although depth 2 has two. The
        // size of a group does not set the order.
        QTest::newRow("depth 4 first when it appeared first")
            << QStringList{d4, d3, d2, d3, d3, d3, d2, d3, d3, d3} << QStringList{"p1", "p3", "p7"};
        // Five songs at each of two depths: both are the most common, so neither is an outlier.
        QTest::newRow("a tie leads both") << QStringList{d3, d4, d3, d4, d3, d4, d3, d4, d3, d4} << QStringList{};
        QTest::newRow("one depth") << QStringList(10, d3) << QStringList{};
        QTest::newRow("no paths") << QStringList(10, QString()) << QStringList{};
        // Only four of the ten songs have a path, so the minimum counts songs without one as well.
        // They form no depth of their own, though: six of them would otherwise be the largest
        // group and the songs at depth 3 would be reported.
        QTest::newRow("songs without a path never appear")
            << QStringList{d2, "", "", d3, d3, d3, "", "", "", ""} << QStringList{"p1"};
        // If backslashes were not split, p1 would have depth 1 and be reported next to p10.
        QTest::newRow("backslashes count as slashes")
            << QStringList{"A\\B\\s.flac", d3, d3, d3, d3, d3, d3, d3, d3, d2} << QStringList{"p10"};
    }
    void unorganizedSongsAreTheDepthOutliers()
    {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, found);
        QCOMPARE(idsOf(findUnorganizedSongs(songsAt(paths))), found);
    }
};

// The class with Q_OBJECT is declared in a source file and not in a header, so the moc output has
// to be included after it.
QTEST_MAIN(TestSongFinders)
#include "tst_song_finders.moc"
