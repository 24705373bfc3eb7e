#pragma once

#include "model/text_form.h"

namespace velorin {

// A record of two values; equal when the first values are equal.
template <typename A, typename B>
struct Pair {
    A first;
    B second;

    bool operator==(const Pair& other) const { return first == other.first; }

    // "Pair{first: …, second: …}"
    QString toString() const
    {
        return QStringLiteral("Pair{first: ") + displayText(first) + QStringLiteral(", second: ") +
               displayText(second) + u'}';
    }
};

template <typename A, typename B>
Pair(A, B) -> Pair<A, B>;

} // namespace velorin
