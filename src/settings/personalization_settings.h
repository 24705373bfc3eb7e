/*
 * Holds interface and playback preferences as a plain value with JSON conversion both ways. The
 * initialisers apply when no record is stored; fromJson passes its own fallbacks for missing
 * fields.
 */
#pragma once

#include "model/enums.h"

#include <QJsonObject>

namespace velorin {

// "personalization".
struct PersonalizationSettings {
    bool autoOpenPlayingPage = true;  // TV mode
    bool allowPlayWithOtherApps = false;
    bool showHomeSuggestion = false;
    HomeSuggestionType homeSuggestionType = HomeSuggestionType::song;
    bool artistGrid = false;
    bool showTitleInControlBar = false;
    bool doubleClickToPlay = false;
    int rewindSeconds = 15;
    bool tvMode = false;

    static PersonalizationSettings fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

} // namespace velorin
