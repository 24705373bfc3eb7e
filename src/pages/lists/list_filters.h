#pragma once

#include "database/sql_filters.h"
#include "pages/lists/list_rules.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace velorin {

// One entry of a filter or sort picker: its label, whether it is the one in force, its value.
struct FilterOption {
    QString label;
    bool ticked = false;
    QVariant value;
};

// What choosing a filter-menu item does.
enum class FilterMenuAction { favorite, multipleVersions, ratingPicker, decadePicker, fileTypePicker, clear };

struct FilterMenuItem {
    FilterMenuAction action;
    QString label;
    bool enabled = true;
};

// The filter button's menu, in order; "Filter by Rating" is absent on Jellyfin and Emby.
QList<FilterMenuItem> filterMenuItems(const std::optional<ListServer>& server, const QString& kind,
                                      const std::optional<FilterItem>& active);

// "5 Stars" … "1 Stars", "Unrated": option i sets stars 5 − i.
QList<FilterOption> ratingOptions(const std::optional<FilterItem>& active);
// From the current decade down to 1970, newest first; each value is the decade's first year.
QList<FilterOption> decadeOptions(int currentYear, const std::optional<FilterItem>& active);
// The ten file types in alphabetical order.
QList<FilterOption> fileTypeOptions(const std::optional<FilterItem>& active);
// The filter an option of a picker sets.
FilterItem ratingFilter(int optionIndex);
FilterItem decadeFilter(int firstYear);
FilterItem fileTypeFilter(const QString& type);

// "Please Select Sorting Method": the sorts a list kind offers on a server kind; values are SortType indices.
QList<FilterOption> sortOptions(std::optional<MusicServerType> server, const QString& kind,
                                std::optional<SortType> current);
QString sortPickerTitle();

} // namespace velorin
