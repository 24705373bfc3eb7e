#pragma once

#include <QJsonObject>

namespace velorin {

// "lyrics".
struct LyricsSettings {
    bool ignoreShortLyrics = false;  // fewer than 10 lines count as no lyric

    static LyricsSettings fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

} // namespace velorin
