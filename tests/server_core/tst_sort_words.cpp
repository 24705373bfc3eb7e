/*
 * Checks the sort field names and direction words used for each server kind, and the step from the
 * database layer's sort types to server sorts. The data slots fill a table, and the slot of the
 * same name without _data runs once per row. Enum values travel through the tables as int and are
 * cast back before the call.
 */
#include "database/sql_filters.h"
#include "server/auth/sort_words.h"

#include <QtTest>

using namespace velorin;

class TestSortWords : public QObject {
    Q_OBJECT
private slots:
    // words() reads each list by position, so an entry must stand in the same place in every row.
    // A word can serve several sorts: on subsonic both album and starTime give alphabeticalByName,
    // so it cannot be turned back into one sort.
    void words_data()
    {
        QTest::addColumn<int>("sort");
        QTest::addColumn<QStringList>("words");  // subsonic, navidrome, jellyfin/emby, audioStation, plex
        QTest::newRow("random") << int(Sort::random) << QStringList{"random", "random", "Random", "random", "random"};
        QTest::newRow("productionYear") << int(Sort::productionYear)
                                        << QStringList{"byYear", "minYear", "PremiereDate,ProductionYear", "year", "year"};
        QTest::newRow("oftenPlay") << int(Sort::oftenPlay)
                                   << QStringList{"frequent", "play_count", "PlayCount", "name", "lastViewedAt"};
        QTest::newRow("album") << int(Sort::album) << QStringList{"alphabeticalByName", "album", "Album", "name", "album.titleSort"};
        QTest::newRow("artist") << int(Sort::artist)
                                << QStringList{"alphabeticalByArtist", "albumArtist", "Artist", "display_artist", "highest"};
        QTest::newRow("rating") << int(Sort::rating)
                                << QStringList{"highest", "rating", "CommunityRating", "avg_rating", "ratingCount"};
        QTest::newRow("starTime") << int(Sort::starTime)
                                  << QStringList{"alphabeticalByName", "starredAt", "SortName", "name", "lastRatedAt"};
        QTest::newRow("id") << int(Sort::id) << QStringList{"alphabeticalByName", "id", "SortName", "id", "id"};
    }

    void words()
    {
        QFETCH(int, sort);
        QFETCH(QStringList, words);
        const auto s = static_cast<Sort>(sort);
        QCOMPARE(serverSortKey(s, MusicServerType::subsonic), words[0]);
        QCOMPARE(serverSortKey(s, MusicServerType::navidrome), words[1]);
        QCOMPARE(serverSortKey(s, MusicServerType::jellyfin), words[2]);
        QCOMPARE(serverSortKey(s, MusicServerType::emby), words[2]);
        QCOMPARE(serverSortKey(s, MusicServerType::audioStation), words[3]);
        QCOMPARE(serverSortKey(s, MusicServerType::plex), words[4]);
        // Direction must not leak into the field name: oftenPlay gives "PlayCount" for false and
        // for true.
        for (bool descending : {false, true}) {
            QCOMPARE(embySortBy({s, descending}), words[2]);
            QCOMPARE(jellyfinSortBy({s, descending}), words[2]);
        }
    }

    // For subsonic the word tells whether the order is ascending, so descending is "false". For
    // plex the colon is part of the expected word.
    void orderWords_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("asc");
        QTest::addColumn<QString>("desc");
        QTest::newRow("subsonic") << int(MusicServerType::subsonic) << "true" << "false";
        QTest::newRow("navidrome") << int(MusicServerType::navidrome) << "ASC" << "DESC";
        QTest::newRow("audioStation") << int(MusicServerType::audioStation) << "ASC" << "DESC";
        QTest::newRow("jellyfin") << int(MusicServerType::jellyfin) << "Ascending" << "Descending";
        QTest::newRow("emby") << int(MusicServerType::emby) << "Ascending" << "Descending";
        QTest::newRow("plex") << int(MusicServerType::plex) << ":asc" << ":desc";
    }

    void orderWords()
    {
        QFETCH(int, kind);
        QFETCH(QString, asc);
        QFETCH(QString, desc);
        QCOMPARE(serverSortOrder({Sort::title, false}, static_cast<MusicServerType>(kind)), asc);
        QCOMPARE(serverSortOrder({Sort::title, true}, static_cast<MusicServerType>(kind)), desc);
    }

    // A known name yields its sort with the descending flag unchanged; an unknown name yields
    // nullopt, not a default sort. The loop casts 0 up to enumCount to SortType and prints the
    // number that failed.
    void fromDatabaseSortKey()
    {
        QCOMPARE(toSortOption(ServerSortKey{"recentAdd", true}), (std::optional<SortOption>(SortOption{Sort::recentAdd, true})));
        QCOMPARE(toSortOption(ServerSortKey{"noSuchSort", false}), std::nullopt);
        // every sort the pages offer maps to a server sort
        for (int i = 0; i < enumCount<SortType>(); ++i)
            QVERIFY2(toSortOption(sortTypeToServerSort(static_cast<SortType>(i))), qPrintable(QString::number(i)));
    }
};

// Runs on a QCoreApplication, without a GUI. The moc include after it is needed because the
// Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(TestSortWords)
#include "tst_sort_words.moc"
