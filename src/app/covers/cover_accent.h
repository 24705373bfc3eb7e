#pragma once

#include <QColor>

#include <optional>

namespace velorin {

// The player bar's colour when a cover gives none.
inline constexpr QRgb kDefaultCoverAccent = 0xFF013C6B;

// The colour the player bar is tinted with: the cover's muted colour, else its vibrant colour,
// else the default, with its HSL lightness set to 0.32 (hue, saturation and alpha kept).
QColor coverAccentTarget(const std::optional<QColor>& muted, const std::optional<QColor>& vibrant);

} // namespace velorin
