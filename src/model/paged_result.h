#pragma once

#include <QList>

#include <optional>

namespace velorin {

// One page of a list call.
template <typename T>
struct PagedResult {
    QList<T> items;
    std::optional<qint64> total;   // absent when the server does not tell
    qint64 page = 1;               // 1-based page asked for
    qint64 pageSize = 0;           // page size asked for

    // Results are equal only to themselves (identity), never by value.
    bool operator==(const PagedResult& other) const { return this == &other; }
};

} // namespace velorin
