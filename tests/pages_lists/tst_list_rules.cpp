// The rules that decide what a song list offers: search, filters and sort for every server
// kind with and without direct mode, the stored sort and play mode per list kind, the list key,
// locate, the compact counts and the mobile-network question.
#include "pages/lists/list_rules.h"

#include <QTest>

using namespace velorin;

// Needed before these optional types can be used as test columns. The other columns in this test
// use types that Qt already knows.
Q_DECLARE_METATYPE(std::optional<ListServer>)
Q_DECLARE_METATYPE(std::optional<ConnectivityType>)

namespace {

// The position in this list is the column number in kTable. A kind that is added or moved here
// needs the same change in the cells of each table row.
const QStringList kKinds = {"all_music", "starred_music", "song_list", "artist_song", "album",
                            "folder",    "suggest",       "local_music", "genre"};

// Each cell: search, filter, sort, multiple versions, decade, file type ("1" offered).
struct Expected {
    // Compared with enumName() of the server kinds, so the spelling has to match exactly.
    const char* server;   // "none" or the kind's name
    bool direct;
    QStringList cells;    // one per list kind, in kKinds order
};

// Without a server nothing is offered, not even for local music. Away from direct mode the servers
// differ only in the third column, the playlist, where three of them can sort: "001111" against
// "000111". Direct mode narrows the rest, except for folder, suggest and local_music, which read
// the same for each server in both modes. In the folder cell "100111" the last three digits are
// set although the second, the filter, is 0: each digit is a separate answer.
const QList<Expected> kTable = {
    {"none", false, {"000000", "000000", "000000", "000000", "000000", "000000", "000000", "000000", "000000"}},
    {"subsonic", false, {"111111", "111111", "000111", "111111", "111111", "100111", "111111", "111111", "111111"}},
    {"navidrome", false, {"111111", "111111", "001111", "111111", "111111", "100111", "111111", "111111", "111111"}},
    {"jellyfin", false, {"111111", "111111", "001111", "111111", "111111", "100111", "111111", "111111", "111111"}},
    {"emby", false, {"111111", "111111", "001111", "111111", "111111", "100111", "111111", "111111", "111111"}},
    {"audioStation", false, {"111111", "111111", "000111", "111111", "111111", "100111", "111111", "111111", "111111"}},
    {"plex", false, {"111111", "111111", "000111", "111111", "111111", "100111", "111111", "111111", "111111"}},
    {"subsonic", true, {"100001", "000001", "000001", "100001", "000001", "100111", "111111", "111111", "100001"}},
    {"navidrome", true, {"111001", "111001", "001001", "111001", "111001", "100111", "111111", "111111", "111001"}},
    {"jellyfin", true, {"111010", "111010", "001010", "111010", "111010", "100111", "111111", "111111", "111010"}},
    {"emby", true, {"111010", "111010", "001010", "111010", "111010", "100111", "111111", "111111", "111010"}},
    {"audioStation", true, {"011000", "001000", "000000", "111000", "011000", "100111", "111111", "111111", "111000"}},
    {"plex", true, {"111000", "111000", "000000", "111000", "111000", "100111", "111111", "111111", "111000"}},
};

// Finds the server kind by its name, counting from 0 to enumCount, which relies on enum values
// without gaps. A name that matches no kind gives nullopt. "none" works that way, and a misspelt
// name in the table would equally be tested as no server.
std::optional<ListServer> serverOf(const QString& name, bool direct)
{
    for (int i = 0; i < enumCount<MusicServerType>(); ++i) {
        const auto kind = static_cast<MusicServerType>(i);
        if (enumName(kind) == name)
            return ListServer{kind, direct};
    }
    return std::nullopt;
}

} // namespace

class TestListRules : public QObject {
    Q_OBJECT

private slots:
    // Crosses the 13 table rows with the 9 list kinds, which makes 117 test rows. Each carries its
    // full combination as its name, for example "plex direct genre", so a failure points straight
    // to one cell.
    void offeredActions_data()
    {
        QTest::addColumn<std::optional<ListServer>>("server");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        for (const Expected& row : kTable)
            for (int k = 0; k < kKinds.size(); ++k)
                QTest::addRow("%s %s %s", row.server, row.direct ? "direct" : "mirror", qPrintable(kKinds[k]))
                    << serverOf(QString::fromLatin1(row.server), row.direct) << kKinds[k] << row.cells[k];
    }
    void offeredActions()
    {
        QFETCH(std::optional<ListServer>, server);
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        // Turns each answer into one digit. The calls below must stay in the order of the table's
        // cells: search, filter, sort, multiple versions, decade, file type. Comparing the joined
        // text shows all six answers when one is off: "111001" against "111010" means that decade
        // and file type are swapped.
        auto bit = [](bool b) { return b ? QLatin1Char('1') : QLatin1Char('0'); };
        QString got;
        got += bit(canSearchList(server, kind));
        got += bit(canFilterList(server, kind));
        got += bit(canSortList(server, kind));
        got += bit(canFilterMultipleVersions(server, kind));
        got += bit(canFilterDecade(server, kind));
        got += bit(canFilterFileType(server, kind));
        QCOMPARE(got, expected);
    }

    // The last two rows are the exceptions. An artist's songs keep a play mode but no sort, and a
    // genre keeps neither. The key has the id after "=" for kinds that exist many times, while the
    // three kinds that exist once use the bare kind.
    void storedSortAndPlayModeByKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("keepsSort");
        QTest::addColumn<bool>("keepsMode");
        QTest::addColumn<QString>("listKey");
        QTest::newRow("all") << "all_music" << true << true << "all_music";
        QTest::newRow("local") << "local_music" << true << true << "local_music";
        QTest::newRow("starred") << "starred_music" << true << true << "starred_music";
        QTest::newRow("suggest") << "suggest" << true << true << "suggest=7";
        QTest::newRow("album") << "album" << true << true << "album=7";
        QTest::newRow("playlist") << "song_list" << true << true << "song_list=7";
        QTest::newRow("folder") << "folder" << true << true << "folder=7";
        QTest::newRow("artist") << "artist_song" << false << true << "artist_song=7";
        QTest::newRow("genre") << "genre" << false << false << "genre=7";
    }
    void storedSortAndPlayModeByKind()
    {
        QFETCH(QString, kind);
        QFETCH(bool, keepsSort);
        QFETCH(bool, keepsMode);
        QFETCH(QString, listKey);
        // Starts each row with fresh settings, so a value stored for one kind cannot show up in
        // another.
        SortTypeSettings sorts;
        // The return value tells whether the kind has a place for its sort. When it is false
        // nothing was stored, and reading it back below must give nullopt and not some default
        // sort.
        QCOMPARE(storeSortOfList(sorts, kind, SortType::playCountAsc), keepsSort);
        QCOMPARE(currentSortOfList(sorts, kind),
                 keepsSort ? std::optional<SortType>(SortType::playCountAsc) : std::nullopt);
        PlayModeSettings modes;
        // PlayMode::one is used because it differs from the fallback PlayMode::all. The read below
        // can then tell a stored mode from one that was not kept.
        QCOMPARE(storePlayModeOfList(modes, kind, PlayMode::one), keepsMode);
        QCOMPARE(playModeForList(modes, kind), keepsMode ? PlayMode::one : PlayMode::all);
        // The id 7 is passed for each kind. For all_music, local_music and starred_music it has to
        // be ignored.
        QCOMPARE(listKeyOf(kind, QStringLiteral("7")), listKey);
    }

    // Checks the sharing in both directions: what is stored for an album is read for a playlist,
    // and the other way round. The second store uses another mode, so a value left over from the
    // first would be noticed.
    void albumsAndPlaylistsShareOnePlayMode()
    {
        PlayModeSettings modes;
        storePlayModeOfList(modes, QStringLiteral("album"), PlayMode::shuffle);
        QCOMPARE(playModeForList(modes, QStringLiteral("song_list")), PlayMode::shuffle);
        storePlayModeOfList(modes, QStringLiteral("song_list"), PlayMode::all);
        QCOMPARE(playModeForList(modes, QStringLiteral("album")), PlayMode::all);
        QCOMPARE(modes.folderSong, PlayMode::all);
    }

    // When the queue was started from this list the answer is yes without looking at the server,
    // even if there is none. For another queue the server decides: Jellyfin can locate, Audio
    // Station cannot. The servers here name only their kind and leave the direct flag at its
    // default.
    void locateIsOffered_data()
    {
        QTest::addColumn<bool>("queueIsThisList");
        QTest::addColumn<std::optional<ListServer>>("server");
        QTest::addColumn<bool>("offered");
        QTest::newRow("own queue, no server") << true << std::optional<ListServer>() << true;
        QTest::newRow("own queue, Audio Station")
            << true << std::optional<ListServer>(ListServer{MusicServerType::audioStation}) << true;
        QTest::newRow("other queue, Audio Station")
            << false << std::optional<ListServer>(ListServer{MusicServerType::audioStation}) << false;
        QTest::newRow("other queue, Jellyfin")
            << false << std::optional<ListServer>(ListServer{MusicServerType::jellyfin}) << true;
        QTest::newRow("other queue, no server") << false << std::optional<ListServer>() << false;
    }
    void locateIsOffered()
    {
        QFETCH(bool, queueIsThisList);
        QFETCH(std::optional<ListServer>, server);
        QFETCH(bool, offered);
        QCOMPARE(canLocate(queueIsThisList, server), offered);
    }

    // Neighbouring rows of a long list each read their own number.
    void rowNumbers_data()
    {
        // The values below are wrapped in qint64 because the type streamed into a row has to match
        // the column type exactly; a plain int would stop the test.
        QTest::addColumn<qint64>("row");
        QTest::addColumn<QString>("text");
        // Rows count from 0 and the text from 1.
        QTest::newRow("first") << qint64(0) << "1";
        QTest::newRow("999") << qint64(998) << "999";
        // Passing a thousand brings no separator and no short form such as "1K".
        QTest::newRow("1000") << qint64(999) << "1000";
        // This row and the next are neighbours whose rounded short forms would be equal. Written
        // out in full they differ.
        QTest::newRow("67601") << qint64(67600) << "67601";
        QTest::newRow("67602") << qint64(67601) << "67602";
        QTest::newRow("1500000") << qint64(1499999) << "1500000";
    }
    void rowNumbers()
    {
        QFETCH(qint64, row);
        QFETCH(QString, text);
        QCOMPARE(rowNumberText(row), text);
    }

    // The question comes up only when three things hold together: the network is mobile, the user
    // has not allowed it yet, and the list is not local music. Each of the rows after the first
    // breaks one of these.
    void mobileNetworkPrompt_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<std::optional<ConnectivityType>>("network");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("asks");
        const auto mobile = std::optional<ConnectivityType>(ConnectivityType::mobile);
        QTest::newRow("mobile") << "all_music" << mobile << false << true;
        QTest::newRow("mobile, allowed") << "all_music" << mobile << true << false;
        QTest::newRow("mobile, local music") << "local_music" << mobile << false << false;
        QTest::newRow("wifi") << "album" << std::optional<ConnectivityType>(ConnectivityType::wifi) << false << false;
        // A network type that is not known counts as not mobile, so nobody is asked on a guess.
        QTest::newRow("unknown") << "album" << std::optional<ConnectivityType>() << false << false;
    }
    void mobileNetworkPrompt()
    {
        QFETCH(QString, kind);
        QFETCH(std::optional<ConnectivityType>, network);
        QFETCH(bool, allowed);
        QFETCH(bool, asks);
        QCOMPARE(needsMobileNetworkPrompt(kind, network, allowed), asks);
    }
};

QTEST_MAIN(TestListRules)
#include "tst_list_rules.moc"
