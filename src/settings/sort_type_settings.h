/*
 * Holds one sort order per kind of list page, with a reader and a writer for its JSON form.
 */
#pragma once

#include "model/enums.h"

#include <QJsonObject>

namespace velorin {

// "sort_type_settings": the order chosen on each kind of list page.
struct SortTypeSettings {
    // These initialisers are also the reader's fallbacks: changing one changes what a stored
    // object without that key loads as.
    SortType albumSortType = SortType::addTimeDesc;
    SortType artistSortType = SortType::artistAsc;
    SortType allSongSortType = SortType::addTimeDesc;
    SortType localSongSortType = SortType::addTimeDesc;
    SortType starredSongSortType = SortType::starTimeDesc;
    SortType suggestSongSortType = SortType::addTimeDesc;
    SortType albumSongSortType = SortType::albumAsc;
    SortType songListSongSortType = SortType::idAsc;
    SortType folderSortType = SortType::nameAsc;
    SortType genreSortType = SortType::nameAsc;

    static SortTypeSettings fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

} // namespace velorin
