/*
 * Checks which entries the album filter and sort menus offer for each kind of server, which are
 * enabled or checked, and how they are worded in English and Chinese. The menu builders take a
 * context and the current choice and return a list of entries, so no window is needed. The helpers
 * flatten such a list into one string of keys or a list of texts, which lets a row state a whole
 * menu, order included.
 */
#include "pages/albums/album_filter_menu.h"

#include <QtTest>

using namespace velorin;

namespace {

// Builds a context with a server present; hasGenre keeps its default and is set by the row that
// needs it.
AlbumMenuContext server(MusicServerType kind, bool directMode = false, bool chinese = false)
{
    AlbumMenuContext context;
    context.hasServer = true;
    context.kind = kind;
    context.directMode = directMode;
    context.chinese = chinese;
    return context;
}

// "key" for an enabled entry, "(key)" for a disabled one, "*" before a checked one.
QString shape(const QList<AlbumMenuEntry>& entries)
{
    QStringList out;
    // The star goes in front of the bracket, so "*(addTimeDesc)" reads as checked and disabled.
    for (const AlbumMenuEntry& e : entries)
        out << (e.checked ? QStringLiteral("*") : QString()) + (e.enabled ? e.key : QLatin1Char('(') + e.key + QLatin1Char(')'));
    return out.join(QLatin1Char(' '));
}

QStringList texts(const QList<AlbumMenuEntry>& entries)
{
    QStringList out;
    for (const AlbumMenuEntry& e : entries)
        out << e.text;
    return out;
}

} // namespace

// Lets the struct be stored in a test data column. The macro has to stand at global scope, hence
// the qualified name.
Q_DECLARE_METATYPE(velorin::AlbumMenuContext)

class TestAlbumFilterMenu : public QObject {
    Q_OBJECT

private slots:
    void filterMenuByServer_data()
    {
        QTest::addColumn<AlbumMenuContext>("context");
        QTest::addColumn<bool>("starredActive");
        QTest::addColumn<QString>("entries");
        // With no filter active there is nothing to clear, so the last entry is disabled.
        QTest::newRow("subsonic") << server(MusicServerType::subsonic) << false << "starred rating decade albumType (clear)";
        // The active favourite filter turns the pair around: starred can't be chosen again, and
        // clear becomes available.
        QTest::newRow("navidrome, starred active") << server(MusicServerType::navidrome) << true
                                                    << "(starred) rating decade albumType clear";
        // Entries differ in two ways: a disabled one stays visible in brackets, while one that the
        // server kind lacks is left out, such as rating in the Jellyfin row below.
        QTest::newRow("plex, direct") << server(MusicServerType::plex, true) << false << "starred rating (decade) (albumType) (clear)";
        QTest::newRow("jellyfin, direct") << server(MusicServerType::jellyfin, true) << false << "starred decade (albumType) (clear)";
        QTest::newRow("emby") << server(MusicServerType::emby) << false << "starred decade albumType (clear)";
        // Neither starred nor rating appears here, so the menu begins with decade.
        QTest::newRow("audio station") << server(MusicServerType::audioStation) << false << "decade albumType (clear)";
        // Differs from the first row by the genre alone, which disables decade.
        AlbumMenuContext genre = server(MusicServerType::subsonic);
        genre.hasGenre = true;
        QTest::newRow("genre page") << genre << false << "starred rating (decade) albumType (clear)";
        QTest::newRow("no server") << AlbumMenuContext{} << false << "starred rating (decade) albumType (clear)";
    }
    void filterMenuByServer()
    {
        QFETCH(AlbumMenuContext, context);
        QFETCH(bool, starredActive);
        QFETCH(QString, entries);
        const std::optional<FilterItem> active =
            starredActive ? std::optional<FilterItem>(FilterItem{FilterType::favorite, true}) : std::nullopt;
        QCOMPARE(shape(buildAlbumFilterMenu(context, active)), entries);
    }

    void filterMenuTexts()
    {
        // The language is the third argument, so the direct mode has to be spelled out before it.
        QCOMPARE(texts(buildAlbumFilterMenu(server(MusicServerType::subsonic, false, true), std::nullopt)),
                 (QStringList{"已收藏", "按评分筛选", "按年代筛选", "按专辑类型筛选", "清除筛选"}));
        QCOMPARE(texts(buildAlbumFilterMenu(server(MusicServerType::subsonic), std::nullopt)),
                 (QStringList{"Starred", "Filter by Rating", "Filter by Decade", "Filter by Album Type", "Clear Filter"}));
    }

    void ratingPanel()
    {
        // Zero stars is a filter of its own, "Unrated", and not the absence of one; a check that
        // treats 0 as empty would lose both the mark and the filter.
        const FilterItem unrated{FilterType::stars, 0};
        const auto panel = buildRatingPanel(unrated, false);
        QCOMPARE(texts(panel), (QStringList{"5 Stars", "4 Stars", "3 Stars", "2 Stars", "1 Stars", "Unrated"}));
        QCOMPARE(shape(panel), QStringLiteral("stars5 stars4 stars3 stars2 stars1 *stars0"));
        QCOMPARE(panel.last().filter->value.toInt(), 0);
        QCOMPARE(texts(buildRatingPanel(std::nullopt, true)).first(), QStringLiteral("5 星"));
    }

    void decadePanelIn2026()
    {
        // The entry is matched by its stored range, so the active filter must hold a DecadeRange
        // and not a plain year.
        const FilterItem nineties{FilterType::decade, QVariant::fromValue(DecadeRange::of(1990))};
        // The year is passed in, so the expected list does not change with the calendar: 2026
        // gives 2020 as the first decade, and the list goes down to 1970.
        const auto panel = buildDecadePanel(nineties, 2026, false);
        QCOMPARE(texts(panel), (QStringList{"2020 Decade", "2010 Decade", "2000 Decade", "1990 Decade", "1980 Decade", "1970 Decade"}));
        QCOMPARE(shape(panel), QStringLiteral("decade2020 decade2010 decade2000 *decade1990 decade1980 decade1970"));
        // Both ends belong to the decade: 2020 to 2029.
        QCOMPARE(panel.first().filter->value.value<DecadeRange>(), (DecadeRange{2020, 2029}));
        QCOMPARE(texts(buildDecadePanel(std::nullopt, 2026, true)).first(), QStringLiteral("2020 年代"));
    }

    void albumTypePanel_data()
    {
        // Stored as int and cast back in the test, which spares the enum a registration as a
        // column type.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("entries");
        QTest::newRow("subsonic") << int(MusicServerType::subsonic) << "live track compilation";
        QTest::newRow("jellyfin") << int(MusicServerType::jellyfin) << "live track compilation";
        QTest::newRow("emby") << int(MusicServerType::emby) << "live (track) (compilation)";
        QTest::newRow("audio station") << int(MusicServerType::audioStation) << "live (track) (compilation)";
        QTest::newRow("plex") << int(MusicServerType::plex) << "live (track) (compilation)";
    }
    void albumTypePanel()
    {
        QFETCH(int, kind);
        QFETCH(QString, entries);
        QCOMPARE(shape(buildAlbumTypePanel(server(MusicServerType(kind)), std::nullopt)), entries);
        // live comes first and is enabled in each row, so the check mark can be tested on the
        // first entry whatever the server.
        const FilterItem live{FilterType::albumType, QVariant::fromValue(AlbumType::live)};
        QVERIFY(buildAlbumTypePanel(server(MusicServerType(kind)), live).first().checked);
    }

    void sortMenu_data()
    {
        QTest::addColumn<AlbumMenuContext>("context");
        QTest::addColumn<QString>("entries");
        // In direct mode this server offers name and artist in ascending order only, while the
        // synced row below also has the descending ones.
        QTest::newRow("subsonic, direct") << server(MusicServerType::subsonic, true)
                                          << "(addTimeAsc) *(addTimeDesc) nameAsc (nameDesc) artistAsc (artistDesc) "
                                             "(publishTimeAsc) (publishTimeDesc)";
        // The current sort is checked and disabled at once, since choosing it again would change
        // nothing.
        QTest::newRow("subsonic, synced") << server(MusicServerType::subsonic)
                                          << "addTimeAsc *(addTimeDesc) nameAsc nameDesc artistAsc artistDesc "
                                             "publishTimeAsc publishTimeDesc";
        QTest::newRow("jellyfin, direct") << server(MusicServerType::jellyfin, true)
                                          << "addTimeAsc *(addTimeDesc) nameAsc nameDesc artistAsc artistDesc "
                                             "publishTimeAsc publishTimeDesc";
    }
    void sortMenu()
    {
        QFETCH(AlbumMenuContext, context);
        QFETCH(QString, entries);
        QCOMPARE(shape(buildAlbumSortMenu(context, SortType::addTimeDesc)), entries);
        // Without a server 20 sorts count as supported, more than the eight that the menu shows.
        QCOMPARE(supportedAlbumSorts(AlbumMenuContext{}).size(), 20);
        // QFETCH made a local copy, so the switch to Chinese leaves the row's data alone.
        context.chinese = true;
        // Index 6 counts from zero and is publishTimeAsc, the seventh entry.
        QCOMPARE(buildAlbumSortMenu(context, SortType::addTimeDesc).at(6).text, QStringLiteral("按发行时间排序"));
    }
};

QTEST_GUILESS_MAIN(TestAlbumFilterMenu)
#include "tst_album_filter_menu.moc"
