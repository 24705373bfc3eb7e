#pragma once

#include "pages/lists/list_rules.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

namespace velorin {

// One entry of a song list's "More" menu; an empty key is a separator line.
struct ListMenuItem {
    QString key;
    QString label;
    bool enabled = true;
};

// What the menu depends on besides the list kind.
struct ListMenuState {
    std::optional<ListServer> server;
    bool albumStarred = false;   // the album of an album list is a favourite
    bool canSort = false;
    bool canDeleteFiles = false; // the local-files deletion dialog is there
};

// The "More" menu of a song list of `kind`, in order.
QList<ListMenuItem> listMenuItems(const QString& kind, const ListMenuState& state);
QVariantList listMenuVariant(const QList<ListMenuItem>& items);

// The daily-count picker: 50, 100, 150 and 200, "n " / "n 首".
QList<int> dailyCountOptions();
QString dailyCountLabel(int count);

// A new daily-recommendation id: the date as "yyyy-MM-dd", a blank and 9 letters or digits.
QString newSuggestionListId(const QDate& today);

} // namespace velorin
