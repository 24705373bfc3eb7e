/*
 * Converts the sort orders to and from JSON through one table of keys and fields, which both
 * directions walk with their own callback.
 */
#include "settings/sort_type_settings.h"

#include "settings/settings_fields.h"

namespace velorin {

namespace {

// Every field with its key, so the reader and the writer cannot drift apart.
template <class F>
void eachField(SortTypeSettings& s, F&& f)
{
    f("albumSortType", s.albumSortType);
    f("artistSortType", s.artistSortType);
    f("allSongSortType", s.allSongSortType);
    f("localSongSortType", s.localSongSortType);
    f("starredSongSortType", s.starredSongSortType);
    f("suggestSongSortType", s.suggestSongSortType);
    f("albumSongSortType", s.albumSongSortType);
    f("songListSongSortType", s.songListSongSortType);
    f("folderSortType", s.folderSortType);
    f("genreSortType", s.genreSortType);
}

} // namespace

SortTypeSettings SortTypeSettings::fromJson(const QJsonObject& j)
{
    SortTypeSettings s;
    // The record starts from its member initialisers, so each field passes its own default as the
    // fallback for an absent key.
    eachField(s, [&](const char* key, SortType& field) { field = jsonfield::enumValue(j, key, field); });
    return s;
}

QJsonObject SortTypeSettings::toJson() const
{
    QJsonObject j;
    // eachField takes a mutable reference, so this const method walks a copy.
    SortTypeSettings copy = *this;
    eachField(copy, [&](const char* key, SortType& field) { j.insert(key, enumIndex(field)); });
    return j;
}

} // namespace velorin
