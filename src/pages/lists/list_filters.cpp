/*
 * Builds the entries of the filter menu and of the rating, decade, file type and sort pickers, and
 * turns a chosen option back into a filter. The functions keep no state: the active filter or sort
 * is passed in and only decides what is ticked or enabled. Which filters a list supports is asked
 * of the list rules. Labels are picked from an English and a Chinese text when the entries are
 * built, so they have to be built again after a language change.
 */
#include "pages/lists/list_filters.h"

#include "model/app_localizations.h"

#include <QStringList>

namespace velorin {

namespace {

QString pick(const char* en, const char* zh)
{
    return appLocalizations().pick(QString::fromUtf8(en), QString::fromUtf8(zh));
}

// False when no filter is active, so callers may read active->value once this has returned true.
bool isType(const std::optional<FilterItem>& active, FilterType type) { return active && active->type == type; }

} // namespace

QList<FilterMenuItem> filterMenuItems(const std::optional<ListServer>& server, const QString& kind,
                                      const std::optional<FilterItem>& active)
{
    QList<FilterMenuItem> items;
    // Disabled while it is the filter in force; choosing it again would change nothing.
    items << FilterMenuItem{FilterMenuAction::favorite, pick("Starred", "已收藏"), !isType(active, FilterType::favorite)};
    // Needs both: the filter is not already active, and the server and kind support it.
    items << FilterMenuItem{FilterMenuAction::multipleVersions, pick("Multiple Versions", "多版本"),
                            !isType(active, FilterType::multipleVersions) && canFilterMultipleVersions(server, kind)};
    // False without a server, so the rating entry is then still listed.
    const bool tenPoint = server && (server->kind == MusicServerType::jellyfin || server->kind == MusicServerType::emby);
    if (!tenPoint)
        items << FilterMenuItem{FilterMenuAction::ratingPicker, pick("Filter by Rating", "按评分筛选"), true};
    items << FilterMenuItem{FilterMenuAction::decadePicker, pick("Filter by Decade", "按年代筛选"),
                            canFilterDecade(server, kind)};
    items << FilterMenuItem{FilterMenuAction::fileTypePicker, pick("Filter by File Type", "按文件类型筛选"),
                            canFilterFileType(server, kind)};
    items << FilterMenuItem{FilterMenuAction::clear, pick("Clear Filter", "清除筛选"), active.has_value()};
    return items;
}

QList<FilterOption> ratingOptions(const std::optional<FilterItem>& active)
{
    QList<FilterOption> options;
    // Runs from five stars down to zero: index 0 gives 5, index 5 gives 0, which is labelled as
    // unrated.
    for (int i = 0; i < 6; ++i) {
        const int stars = 5 - i;
        const QString label = stars > 0 ? appLocalizations().pick(QStringLiteral("%1 Stars").arg(stars),
                                                                   QStringLiteral("%1 星").arg(stars))
                                        : pick("Unrated", "未评分");
        const bool ticked = isType(active, FilterType::stars) && active->value.toInt() == stars;
        options << FilterOption{label, ticked, stars};
    }
    return options;
}

QList<FilterOption> decadeOptions(int currentYear, const std::optional<FilterItem>& active)
{
    // Stays empty unless a decade filter is active, and an empty optional equals no decade, so
    // nothing is ticked.
    std::optional<int> activeFirst;
    if (isType(active, FilterType::decade) && active->value.canConvert<DecadeRange>())
        activeFirst = active->value.value<DecadeRange>().firstYear;
    QList<FilterOption> options;
    // Integer division drops the last digit: 2024 gives 202, so the list runs 2020, 2010 and so on
    // to 1970, six entries. A year before 1970 gives an empty list.
    for (int k = currentYear / 10; k >= 197; --k) {
        const int decade = k * 10;
        options << FilterOption{appLocalizations().pick(QStringLiteral("%1 Decade").arg(decade),
                                                        QStringLiteral("%1 年代").arg(decade)),
                                activeFirst == decade, decade};
    }
    return options;
}

QList<FilterOption> fileTypeOptions(const std::optional<FilterItem>& active)
{
    QStringList types{"MP3", "FLAC", "AAC", "WAV", "APE", "WMA", "M4A", "OGG", "MP4", "OPUS"};
    types.sort();
    QList<FilterOption> options;
    for (const QString& type : types)
        options << FilterOption{type, isType(active, FilterType::fileType) && active->value.toString() == type, type};
    return options;
}

// Must mirror the order of ratingOptions(): index 2 is the third entry and gives 3 stars. The
// index is expected to lie in 0 to 5.
FilterItem ratingFilter(int optionIndex) { return FilterItem{FilterType::stars, 5 - optionIndex}; }
FilterItem decadeFilter(int firstYear) { return FilterItem{FilterType::decade, QVariant::fromValue(DecadeRange::of(firstYear))}; }
FilterItem fileTypeFilter(const QString& type) { return FilterItem{FilterType::fileType, type}; }

QList<FilterOption> sortOptions(std::optional<MusicServerType> server, const QString& kind,
                                std::optional<SortType> current)
{
    QList<std::pair<QString, SortType>> entries;
    // In a playlist the two add-time entries keep their labels but sort by id.
    const bool playlist = kind == QLatin1String("song_list");
    const bool audioStation = server == MusicServerType::audioStation;
    if (!audioStation) {
        entries << std::pair{pick("Sort by Add Time", "按添加时间排序"), playlist ? SortType::idAsc : SortType::addTimeAsc};
        entries << std::pair{pick("Sort by Add Time Descending", "按添加时间倒序"),
                             playlist ? SortType::idDesc : SortType::addTimeDesc};
    }
    // With no server given, all three comparisons are false, so the star-time entries are offered
    // for starred songs.
    const bool noStarTime = server == MusicServerType::jellyfin || server == MusicServerType::emby || audioStation;
    if (kind == QLatin1String("starred_music") && !noStarTime) {
        entries << std::pair{pick("Sort by Star Time", "按收藏时间排序"), SortType::starTimeAsc};
        entries << std::pair{pick("Sort by Star Time Descending", "按收藏时间倒序"), SortType::starTimeDesc};
    }
    entries << std::pair{pick("Sort by Song Name", "按歌曲名排序"), SortType::nameAsc};
    entries << std::pair{pick("Sort by Song Name Descending", "按歌曲名倒序"), SortType::nameDesc};
    entries << std::pair{pick("Sort by Album Name", "按专辑名排序"), SortType::albumAsc};
    // An album's own list stops at the ascending album sort; the descending one and both artist
    // sorts are left out.
    if (kind != QLatin1String("album")) {
        entries << std::pair{pick("Sort by Album Name Descending", "按专辑名倒序"), SortType::albumDesc};
        entries << std::pair{pick("Sort by Artist", "按艺术家排序"), SortType::artistAsc};
        entries << std::pair{pick("Sort by Artist Descending", "按艺术家倒序"), SortType::artistDesc};
    }
    QList<FilterOption> options;
    // With no current sort, nothing is ticked. The value is the enum's index, which the receiver
    // has to turn back into a SortType.
    for (const auto& [label, sort] : entries)
        options << FilterOption{label, current == sort, enumIndex(sort)};
    return options;
}

QString sortPickerTitle() { return pick("Please Select Sorting Method", "请选择排序方式"); }

} // namespace velorin
