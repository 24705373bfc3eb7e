// The "More" menu of a song list by list kind and server, and its daily-count picker.

#include "model/app_localizations.h"
#include "pages/songs/list_menu.h"

#include <QRegularExpression>
#include <QtTest>

using namespace velorin;

namespace {

// "key" for an enabled entry, "key-" for a disabled one, "|" for a separator.
QString describe(const QList<ListMenuItem>& items)
{
    // An empty key is tested before the enabled flag, so a separator is written as "|" whatever
    // its flag says. Enabled "refresh", disabled "sort" and a separator give "refresh sort- |".
    QStringList out;
    for (const ListMenuItem& item : items)
        out << (item.key.isEmpty() ? QStringLiteral("|") : item.key + (item.enabled ? QString() : QStringLiteral("-")));
    return out.join(QLatin1Char(' '));
}

} // namespace

// The cases build a ListMenuState by hand and read what listMenuItems returns for it, so no page,
// server connection or window is needed.
class TestSongListMenu : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs itemsFollowTheListKind once for each row here. The column names and types must
    // match its QFETCH lines, or the test aborts.
    void itemsFollowTheListKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("server");   // -1: none
        QTest::addColumn<bool>("direct");
        QTest::addColumn<bool>("canSort");
        QTest::addColumn<bool>("canDeleteFiles");
        QTest::addColumn<QString>("menu");
        // The server column is a plain int so that -1 can stand beside the enum values; the test
        // casts it back to MusicServerType.
        const int subsonic = int(MusicServerType::subsonic);
        const int station = int(MusicServerType::audioStation);
        QTest::newRow("playlist") << "song_list" << subsonic << false << true << false
                                  << "refresh downloadAll sort | rename importPlaylist exportPlaylist delete";
        QTest::newRow("playlist in direct mode") << "song_list" << subsonic << true << false << false
                                                 << "refresh downloadAll sort- | rename importPlaylist- exportPlaylist delete";
        // Sorting is off here as in direct mode, yet importPlaylist stays enabled: the two entries
        // depend on different parts of the state.
        QTest::newRow("playlist without a server") << "song_list" << -1 << false << false << false
                                                   << "refresh downloadAll sort- | rename importPlaylist exportPlaylist delete";
        QTest::newRow("favourites") << "starred_music" << subsonic << false << true << false
                                    << "refresh downloadAll sort | exportPlaylist";
        QTest::newRow("daily suggestions") << "suggest" << subsonic << false << true << false
                                           << "refresh downloadAll sort suggestionSize | exportPlaylist";
        QTest::newRow("album") << "album" << subsonic << false << true << false << "favorite downloadAll sort | exportPlaylist";
        // The same state as the row above except for the server kind, which takes the favorite
        // entry away instead of disabling it.
        QTest::newRow("album on audio station") << "album" << station << false << true << false << "downloadAll sort | exportPlaylist";
        QTest::newRow("all songs") << "all_music" << subsonic << false << true << false << "downloadAll sort | exportPlaylist";
        // The permission to delete files adds a second separator together with deleteAll, at the
        // very end of the menu.
        QTest::newRow("with the file deletion") << "all_music" << subsonic << false << true << true
                                                << "downloadAll sort | exportPlaylist | deleteAll";
    }

    void itemsFollowTheListKind()
    {
        QFETCH(QString, kind);
        QFETCH(int, server);
        QFETCH(bool, direct);
        QFETCH(bool, canSort);
        QFETCH(bool, canDeleteFiles);
        QFETCH(QString, menu);
        ListMenuState state;
        // With -1 state.server keeps its initial value, and the direct column has no effect.
        if (server >= 0)
            state.server = ListServer{MusicServerType(server), direct};
        state.canSort = canSort;
        state.canDeleteFiles = canDeleteFiles;
        // One string comparison covers the order of the entries, the separators and the disabled
        // marks together.
        QCOMPARE(describe(listMenuItems(kind, state)), menu);
    }

    void labelsInBothLanguages_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("starred");
        QTest::addColumn<QStringList>("labels");
        // The empty fourth label belongs to the separator, which is kept in the list so that
        // positions are compared too.
        QTest::newRow("en") << "en" << false
                            << QStringList{"Add to Favorites", "Download All", "Sort Method", "", "Export Playlist"};
        QTest::newRow("en, a favourite") << "en" << true
                                         << QStringList{"Remove from Favorites", "Download All", "Sort Method", "", "Export Playlist"};
        QTest::newRow("zh, a favourite") << "zh" << true
                                         << QStringList{QStringLiteral("不喜欢了"), QStringLiteral("下载全部"), QStringLiteral("排序方式"), "",
                                                        QStringLiteral("导出歌单")};
    }

    void labelsInBothLanguages()
    {
        QFETCH(QString, locale);
        QFETCH(bool, starred);
        QFETCH(QStringList, labels);
        // The locale is shared by the whole process and has to be set before listMenuItems is
        // called, since the labels are read from the finished items.
        setAppLocale(QLocale(locale));
        ListMenuState state;
        state.server = ListServer{MusicServerType::navidrome, false};
        state.albumStarred = starred;
        QStringList shown;
        for (const ListMenuItem& item : listMenuItems(QStringLiteral("album"), state))
            shown << item.label;
        QCOMPARE(shown, labels);
        // Later tests expect English texts without setting the locale first, such as
        // dailyCountLabel(150) in the next one.
        setAppLocale(QLocale(QStringLiteral("en")));
    }

    void dailyCountsAndANewRecommendationId()
    {
        QCOMPARE(dailyCountOptions(), (QList<int>{50, 100, 150, 200}));
        // The comparison is exact, so the blank after the number is part of the English label.
        QCOMPARE(dailyCountLabel(150), QStringLiteral("150 "));
        setAppLocale(QLocale(QStringLiteral("zh")));
        QCOMPARE(dailyCountLabel(150), QStringLiteral("150 首"));
        setAppLocale(QLocale(QStringLiteral("en")));
        const QString id = newSuggestionListId(QDate(2026, 3, 9));
        // Ten characters of date, a blank and nine letters or digits make 20 characters; month and
        // day are padded, 3 and 9 becoming 03 and 09.
        QVERIFY2(QRegularExpression(QStringLiteral("^2026-03-09 [A-Za-z0-9]{9}$")).match(id).hasMatch(), qPrintable(id));
        // A second id for the same day must differ, so the nine characters cannot be derived from
        // the date alone.
        QVERIFY(id != newSuggestionListId(QDate(2026, 3, 9)));
    }
};

QTEST_GUILESS_MAIN(TestSongListMenu)
#include "tst_song_list_menu.moc"
