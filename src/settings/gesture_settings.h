/*
 * Holds four switches, off by default, as a plain value that converts itself to JSON and back.
 */
#pragma once

#include <QJsonObject>

namespace velorin {

// "gesture_settings": double-tap actions.
struct GestureSettings {
    bool doubleTapBarCover = false;
    bool doubleTapBarLyric = false;
    bool doubleTapNowPlayingList = false;
    bool preferTranslationLyricBar = false;

    static GestureSettings fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

} // namespace velorin
