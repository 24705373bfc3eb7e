/*
 * Turns filter items and sort types into the values a server request carries; only the artist
 * value can need a stored row, so it alone is a coroutine.
 */
#include "server/data/request_values.h"

#include "server/data/artist_data.h"

namespace velorin {

double serverRating(const FilterItem& stars, const ServerScope& scope)
{
    const double value = stars.value.toDouble();
    // With a scale of 10, a filter of 4 stars is sent as 8; with another scale it stays 4.
    return ratingScale(scope.serverType) == 10.0 ? value * 2 : value;
}

QStringList decadeYears(const QVariant& decade)
{
    QStringList years;
    if (decade.metaType() != QMetaType::fromType<DecadeRange>())
        return years;
    const DecadeRange range = decade.value<DecadeRange>();
    for (int year = range.firstYear; year <= range.lastYear; ++year)
        years << QString::number(year);
    return years;
}

QList<SortOption> serverSorts(const QList<SortType>& sorts)
{
    QList<SortOption> options;
    // A sort without a server counterpart is skipped, so the list can be shorter than `sorts`, or
    // empty.
    for (SortType sort : sorts)
        if (const auto option = toSortOption(sortTypeToServerSort(sort)))
            options.append(*option);
    return options;
}

QCoro::Task<std::optional<QString>> artistRequestValue(FilterItem artist, ServerScope scope)
{
    if (scope.kind != MusicServerType::audioStation)
        co_return artist.value.toString();
    const auto stored = co_await artistRowByItemId(artist.value.toString(), scope.sectionId, scope.serverId);
    co_return stored ? std::optional<QString>(stored->name) : std::nullopt;
}

} // namespace velorin
