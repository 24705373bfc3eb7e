/*
 * Turns one seed colour and a brightness into a full set of colour roles. The seed becomes six
 * tonal palettes, and a role is then read from one palette at a fixed pair of tones, one for light
 * and one for dark. The palettes do not depend on the brightness, so the light and dark schemes of
 * one seed differ only in tones.
 */
#include "app/theme/color_scheme.h"

#include "app/theme/core_palette.h"

namespace velorin {

ColorScheme ColorScheme::fromSeed(QRgb seed, Brightness brightness)
{
    const CorePalette p = CorePalette::fromSeed(seed);
    const bool dark = brightness == Brightness::dark;
    // Tone of a role: its light value, its dark value.
    auto tone = [dark](const TonalPalette& palette, int light, int darkTone) {
        // With 40 and 80, light reads tone 40 and dark reads tone 80. fromRgba keeps the alpha
        // byte, which the QColor(QRgb) constructor would ignore.
        return QColor::fromRgba(palette.tone(dark ? darkTone : light));
    };
    ColorScheme s;
    s.dark = dark;
    s.primary = tone(p.primary, 40, 80);
    s.onPrimary = tone(p.primary, 100, 20);
    s.primaryContainer = tone(p.primary, 90, 30);
    s.onPrimaryContainer = tone(p.primary, 10, 90);
    s.secondary = tone(p.secondary, 40, 80);
    s.onSecondary = tone(p.secondary, 100, 20);
    s.secondaryContainer = tone(p.secondary, 90, 30);
    s.onSecondaryContainer = tone(p.secondary, 10, 90);
    s.tertiary = tone(p.tertiary, 40, 80);
    s.onTertiary = tone(p.tertiary, 100, 20);
    s.tertiaryContainer = tone(p.tertiary, 90, 30);
    s.onTertiaryContainer = tone(p.tertiary, 10, 90);
    s.error = tone(p.error, 40, 80);
    s.onError = tone(p.error, 100, 20);
    s.errorContainer = tone(p.error, 90, 30);
    // The classic dark scheme puts the error container's text at the error tone itself.
    s.onErrorContainer = tone(p.error, 10, 80);
    s.background = tone(p.neutral, 99, 10);
    s.onBackground = tone(p.neutral, 10, 90);
    s.surface = tone(p.neutral, 99, 10);
    s.onSurface = tone(p.neutral, 10, 90);
    s.surfaceVariant = tone(p.neutralVariant, 90, 30);
    s.onSurfaceVariant = tone(p.neutralVariant, 30, 80);
    s.outline = tone(p.neutralVariant, 50, 60);
    s.outlineVariant = tone(p.neutralVariant, 80, 30);
    s.shadow = tone(p.neutral, 0, 0);
    s.scrim = tone(p.neutral, 0, 0);
    s.inverseSurface = tone(p.neutral, 20, 90);
    s.onInverseSurface = tone(p.neutral, 95, 20);
    // The tones of primary swapped, so this is the primary of the opposite brightness.
    s.inversePrimary = tone(p.primary, 80, 40);
    // Copies a finished role, so primary must be set before this line.
    s.surfaceTint = s.primary;
    return s;
}

} // namespace velorin
