// The filter menu of a song list, its three pickers and the sort picker.
#include "model/app_localizations.h"
#include "pages/lists/list_filters.h"

#include <QTest>

using namespace velorin;

// Qt Test keeps table values in QVariant-like storage, so the column types need a metatype
// declaration. The macro has to stand outside any namespace and before the first addColumn or
// QFETCH that uses the type.
Q_DECLARE_METATYPE(std::optional<ListServer>)
Q_DECLARE_METATYPE(std::optional<FilterItem>)
Q_DECLARE_METATYPE(std::optional<MusicServerType>)
Q_DECLARE_METATYPE(velorin::SortType)

namespace {

// "label" for an enabled item, "(label)" for a disabled one.
QString menuText(const QList<FilterMenuItem>& items)
{
    QStringList parts;
    for (const FilterMenuItem& item : items)
        parts << (item.enabled ? item.label : QLatin1Char('(') + item.label + QLatin1Char(')'));
    return parts.join(QStringLiteral(" | "));
}

// Labels with the ticked one marked "*".
QString optionText(const QList<FilterOption>& options)
{
    QStringList parts;
    for (const FilterOption& o : options)
        parts << (o.ticked ? QLatin1Char('*') + o.label : o.label);
    return parts.join(QStringLiteral(", "));
}

} // namespace

class TestListFilters : public QObject {
    Q_OBJECT

private slots:
    // The labels are localized. Without a fixed locale the expected English texts would depend on
    // the machine that runs the tests.
    void initTestCase() { setAppLocale(QLocale(QStringLiteral("en"))); }

    void filterMenu_data()
    {
        QTest::addColumn<std::optional<ListServer>>("server");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<std::optional<FilterItem>>("active");
        QTest::addColumn<QString>("menu");
        // The second field is the direct-mode flag, so this is Navidrome without direct mode. The
        // first two rows share it and differ only in the active filter.
        const auto mirror = std::optional<ListServer>(ListServer{MusicServerType::navidrome, false});
        // With no filter active there is nothing to clear, so the last item is shown but disabled.
        QTest::newRow("nothing active")
            << mirror << "all_music" << std::optional<FilterItem>()
            << "Starred | Multiple Versions | Filter by Rating | Filter by Decade | Filter by File Type | (Clear Filter)";
        // The active filter cannot be chosen again and is disabled, while the item that clears it
        // becomes enabled.
        QTest::newRow("favourites active")
            << mirror << "all_music" << std::optional<FilterItem>(FilterItem{FilterType::favorite, true})
            << "(Starred) | Multiple Versions | Filter by Rating | Filter by Decade | Filter by File Type | Clear Filter";
        // Two ways of not offering something meet here: the rating item is left out completely,
        // while multiple versions and file type stay in the menu as disabled items.
        QTest::newRow("Jellyfin has no rating item")
            << std::optional<ListServer>(ListServer{MusicServerType::jellyfin, true}) << "album"
            << std::optional<FilterItem>()
            << "Starred | (Multiple Versions) | Filter by Decade | (Filter by File Type) | (Clear Filter)";
        // Multiple versions is both the active filter and one this server does not offer in direct
        // mode, so it is disabled. The clear item is still enabled, which leaves a way out of that
        // filter.
        QTest::newRow("Subsonic direct")
            << std::optional<ListServer>(ListServer{MusicServerType::subsonic, true}) << "all_music"
            << std::optional<FilterItem>(FilterItem{FilterType::multipleVersions, true})
            << "Starred | (Multiple Versions) | Filter by Rating | (Filter by Decade) | Filter by File Type | Clear Filter";
    }
    void filterMenu()
    {
        QFETCH(std::optional<ListServer>, server);
        QFETCH(QString, kind);
        QFETCH(std::optional<FilterItem>, active);
        QFETCH(QString, menu);
        QCOMPARE(menuText(filterMenuItems(server, kind, active)), menu);
    }

    void pickers()
    {
        const auto three = std::optional<FilterItem>(FilterItem{FilterType::stars, 3});
        // The tick is found by comparing the value of the active filter, here 3, with each row's
        // star count. The rows run from 5 down to 1 and end with the unrated one.
        QCOMPARE(optionText(ratingOptions(three)), QStringLiteral("5 Stars, 4 Stars, *3 Stars, 2 Stars, 1 Stars, Unrated"));
        // ratingFilter takes the row of the picker and not a number of stars. The value is 5 minus
        // the row: row 0 means 5 stars, row 5 means 0, the unrated songs.
        QCOMPARE(ratingFilter(0).value.toInt(), 5);
        QCOMPARE(ratingFilter(5).value.toInt(), 0);

        const auto nineties = std::optional<FilterItem>(decadeFilter(1990));
        // A decade is stored as a range with both ends included, so 1990 ends at 1999 and not at
        // 2000.
        QCOMPARE(nineties->value.value<DecadeRange>(), (DecadeRange{1990, 1999}));
        // The year is rounded down to its decade, 2025 to 2020, and six decades are listed from
        // there back to 1970. The active range ticks the row that starts in the same year.
        QCOMPARE(optionText(decadeOptions(2025, nineties)),
                 QStringLiteral("2020 Decade, 2010 Decade, 2000 Decade, *1990 Decade, 1980 Decade, 1970 Decade"));
        // A year ending in 0 already opens its own decade, so 2030 is listed first and not 2020.
        // Without an active filter the picker is built from the year alone.
        QCOMPARE(decadeOptions(2030, std::nullopt).first().label, QStringLiteral("2030 Decade"));

        // The file types have a fixed alphabetical order, and the active filter only moves the
        // tick.
        QCOMPARE(optionText(fileTypeOptions(fileTypeFilter(QStringLiteral("OGG")))),
                 QStringLiteral("AAC, APE, FLAC, M4A, MP3, MP4, *OGG, OPUS, WAV, WMA"));
    }

    void sortPicker_data()
    {
        QTest::addColumn<std::optional<MusicServerType>>("server");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<SortType>("current");
        QTest::addColumn<QString>("options");
        // The part shared by the rows below. It ends with a comma and a space so that more options
        // can follow directly.
        const QString names = QStringLiteral("Sort by Song Name, Sort by Song Name Descending, ");
        // Sorting by star time is offered here, while the Emby row below has the same list kind
        // without these two options. The server type decides, not the kind alone.
        QTest::newRow("starred on Navidrome")
            << std::optional<MusicServerType>(MusicServerType::navidrome) << "starred_music" << SortType::starTimeDesc
            << "Sort by Add Time, Sort by Add Time Descending, Sort by Star Time, *Sort by Star Time Descending, "
                   + names + "Sort by Album Name, Sort by Album Name Descending, Sort by Artist, Sort by Artist Descending";
        QTest::newRow("starred on Emby")
            << std::optional<MusicServerType>(MusicServerType::emby) << "starred_music" << SortType::addTimeDesc
            << "Sort by Add Time, *Sort by Add Time Descending, " + names
                   + "Sort by Album Name, Sort by Album Name Descending, Sort by Artist, Sort by Artist Descending";
        // This pair of server and kind gets a short list: no sorting by time, and the album name
        // in ascending order only.
        QTest::newRow("album on Audio Station")
            << std::optional<MusicServerType>(MusicServerType::audioStation) << "album" << SortType::albumAsc
            << names + "*Sort by Album Name";
        // The picker has no option for sorting by id. A list stored with idDesc shows the tick at
        // descending add time instead, so that one option is still marked.
        QTest::newRow("playlist sorts by id")
            << std::optional<MusicServerType>(MusicServerType::jellyfin) << "song_list" << SortType::idDesc
            << "Sort by Add Time, *Sort by Add Time Descending, " + names
                   + "Sort by Album Name, Sort by Album Name Descending, Sort by Artist, Sort by Artist Descending";
    }
    void sortPicker()
    {
        QFETCH(std::optional<MusicServerType>, server);
        QFETCH(QString, kind);
        QFETCH(SortType, current);
        QFETCH(QString, options);
        QCOMPARE(optionText(sortOptions(server, kind, current)), options);
    }
};

QTEST_MAIN(TestListFilters)
#include "tst_list_filters.moc"
