#pragma once

#include <QList>
#include <QStringList>

#include <optional>

namespace velorin {

// One page of a list call.
template <typename T>
struct PagedResult {
    QList<T> items;
    std::optional<qint64> total;   // absent when the server does not tell
    qint64 page = 1;               // 1-based page asked for
    qint64 pageSize = 0;           // page size asked for
    qint64 unreadable = 0;         // items of the reply left out as unreadable, where the reader counts them
    QStringList unreadableIds;     // the ids of those that had one

    // Results are equal only to themselves (identity), never by value.
    bool operator==(const PagedResult& other) const { return this == &other; }
};

template <typename T>
PagedResult<T> pageOf(QList<T> items, std::optional<qint64> total, qint64 page, qint64 pageSize)
{
    PagedResult<T> result;
    result.items = std::move(items);
    result.total = total;
    result.page = page;
    result.pageSize = pageSize;
    return result;
}

// Whether a page may follow `result`: never after a page size of 0; without a total, exactly
// when the page held items; else while the pages so far stay below the total and this one was full.
// Items left out as unreadable still filled their page: a page short by them is not the last.
template <typename T>
bool hasMorePages(const PagedResult<T>& result)
{
    if (result.pageSize <= 0)
        return false;
    if (!result.total)
        return !result.items.isEmpty() || result.unreadable > 0;
    if (result.pageSize * result.page >= *result.total)
        return false;
    return result.items.size() + result.unreadable >= result.pageSize;
}

// The paging rule of every loop over pages: true when no page follows `result`. One definition
// only: two templates of one name and signature with different bodies would let the linker
// pick either.
template <typename T>
bool isLastPage(const PagedResult<T>& result)
{
    return !hasMorePages(result);
}

} // namespace velorin
