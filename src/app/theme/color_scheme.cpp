#include "app/theme/color_scheme.h"

namespace velorin {

ColorScheme ColorScheme::fromSeed(QRgb seed, Brightness brightness)
{
    // TEMPORARY fixed scheme until the HCT port lands
    ColorScheme s;
    const bool d = brightness == Brightness::dark;
    s.dark = d;
    auto c = [](QRgb v) { return QColor::fromRgba(v); };
    s.primary = c(d ? 0xFFD0BCFF : 0xFF6750A4);
    s.onPrimary = c(d ? 0xFF381E72 : 0xFFFFFFFF);
    s.primaryContainer = c(d ? 0xFF4F378B : 0xFFEADDFF);
    s.onPrimaryContainer = c(d ? 0xFFEADDFF : 0xFF21005D);
    s.secondary = c(d ? 0xFFCCC2DC : 0xFF625B71);
    s.onSecondary = c(d ? 0xFF332D41 : 0xFFFFFFFF);
    s.secondaryContainer = c(d ? 0xFF4A4458 : 0xFFE8DEF8);
    s.onSecondaryContainer = c(d ? 0xFFE8DEF8 : 0xFF1D192B);
    s.tertiary = c(d ? 0xFFEFB8C8 : 0xFF7D5260);
    s.onTertiary = c(d ? 0xFF492532 : 0xFFFFFFFF);
    s.tertiaryContainer = c(d ? 0xFF633B48 : 0xFFFFD8E4);
    s.onTertiaryContainer = c(d ? 0xFFFFD8E4 : 0xFF31111D);
    s.error = c(d ? 0xFFFFB4AB : 0xFFBA1A1A);
    s.onError = c(d ? 0xFF690005 : 0xFFFFFFFF);
    s.errorContainer = c(d ? 0xFF93000A : 0xFFFFDAD6);
    s.onErrorContainer = c(d ? 0xFFFFB4AB : 0xFF410002);
    s.background = c(d ? 0xFF1C1B1F : 0xFFFFFBFE);
    s.onBackground = c(d ? 0xFFE6E1E5 : 0xFF1C1B1F);
    s.surface = s.background;
    s.onSurface = s.onBackground;
    s.surfaceVariant = c(d ? 0xFF49454F : 0xFFE7E0EC);
    s.onSurfaceVariant = c(d ? 0xFFCAC4D0 : 0xFF49454F);
    s.outline = c(d ? 0xFF938F99 : 0xFF79747E);
    s.outlineVariant = c(d ? 0xFF49454F : 0xFFCAC4D0);
    s.shadow = c(0xFF000000);
    s.scrim = c(0xFF000000);
    s.inverseSurface = c(d ? 0xFFE6E1E5 : 0xFF313033);
    s.onInverseSurface = c(d ? 0xFF313033 : 0xFFF4EFF4);
    s.inversePrimary = c(d ? 0xFF6750A4 : 0xFFD0BCFF);
    s.surfaceTint = s.primary;
    return s;
}

} // namespace velorin
