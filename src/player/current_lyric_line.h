#pragma once

#include <QString>

#include <optional>

namespace velorin {

// The lyric line being sung, with its neighbours. The empty line (index -1, no song, no texts)
// tells listeners to clear what they show. The update step that fills it lives with the lyric-line code.
struct CurrentLyricLine {
    int index = -1;
    QString songId;
    std::optional<QString> previous;
    std::optional<QString> text;
    std::optional<QString> translation;
    std::optional<QString> next;

    friend bool operator==(const CurrentLyricLine&, const CurrentLyricLine&) = default;
};

} // namespace velorin
