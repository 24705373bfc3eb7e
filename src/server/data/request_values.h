#pragma once

#include "database/sql_filters.h"
#include "server/data/data_support.h"
#include "server/music_service_types.h"

#include <QCoro/QCoroTask>

namespace velorin {

// The rating a stars item asks the server for, on the server's own scale.
double serverRating(const FilterItem& stars, const ServerScope& scope);
// Every year of a decade item, ascending, as the request's year texts.
QStringList decadeYears(const QVariant& decade);
// Each sort type as a server sort, in list order.
QList<SortOption> serverSorts(const QList<SortType>& sorts);

// The artist value an artist item sends: Audio Station filters by the stored artist's name
// (none when it is not stored), the other kinds by the artist id.
QCoro::Task<std::optional<QString>> artistRequestValue(FilterItem artist, ServerScope scope);

// The request value of the filter kinds that songs, albums and artists share (keyword, favorite,
// stars, genre, and where the query has years, decade); a later item replaces an earlier one.
// Answers whether the kind was one of them.
template <class Query>
bool applySharedFilter(Query& query, const FilterItem& item, const ServerScope& scope)
{
    switch (item.type) {
    case FilterType::keyword: query.searchText = item.value.toString(); return true;
    case FilterType::favorite: query.favourite = true; return true;
    case FilterType::stars: query.rating = serverRating(item, scope); return true;
    case FilterType::genre: query.genre = item.value.toString(); return true;
    case FilterType::decade:
        if constexpr (requires { query.years; }) {
            query.years = decadeYears(item.value);
            return true;
        }
        return false;
    default: return false;
    }
}

} // namespace velorin
