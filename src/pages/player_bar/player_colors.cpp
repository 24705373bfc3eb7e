/*
 * Static helpers that QML calls for the look of the player views. Two forward to the shared player
 * rules, three read the theme from GlobalSettings at each call, and one writes a log line.
 */
#include "pages/player_bar/player_colors.h"

#include "base/logging.h"
#include "pages/player_bar/player_rules.h"
#include "settings/global_settings.h"

namespace velorin {

QColor PlayerColors::faded(const QColor& color, double lightness) { return fadedTextColor(color, lightness); }

double PlayerColors::lyricTextSize() { return GlobalSettings::instance().theme.playingLyricTextSize; }

QColor PlayerColors::currentLyricColor(const QColor& primary)
{
    // Optional setting holding a packed ARGB value; fromRgba keeps its alpha byte, which QColor's
    // own QRgb constructor would ignore.
    const auto& set = GlobalSettings::instance().theme.playingLyricColor;
    return set ? QColor::fromRgba(QRgb(*set)) : primary;
}

bool PlayerColors::lyricCentred() { return GlobalSettings::instance().theme.playingLyricCenter; }

void PlayerColors::logSeekFromLyrics(double targetMs)
{
    logDebug(QStringLiteral("从歌词视图调整进度至 ") + QString::number(qint64(targetMs)));
}

int PlayerColors::volumePercent(double width) { return volumePillPercent(width); }

} // namespace velorin
