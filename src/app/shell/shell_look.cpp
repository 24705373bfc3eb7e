/*
 * Picks the two layers behind the pages, a flat colour and a picture, from the values handed in;
 * only the picture choice looks at the disk.
 */
#include "app/shell/shell_look.h"

#include "app/pictures/app_pictures.h"

#include <QFileInfo>

namespace velorin {

QColor shellBaseColor(ThemeType type, bool transparentWindow, bool dark, const QColor& themeBackground)
{
    if (type == ThemeType::defaultTheme)
        return QColor::fromRgbF(0, 0, 0, 0.15f);
    if (!transparentWindow)
        return dark ? QColor::fromRgba(0xFF000000) : QColor::fromRgba(0xFFEDEDED);
    return dark ? QColor::fromRgbF(0, 0, 0, 0.65f) : themeBackground;
}

QUrl shellBackgroundPicture(const std::optional<QString>& customBackground)
{
    // isFile turns down folders and deleted files too, so an outdated choice falls back to the
    // built-in picture.
    if (customBackground && !customBackground->isEmpty() && QFileInfo(*customBackground).isFile())
        return QUrl::fromLocalFile(*customBackground);
    return pictureUrl(QString::fromLatin1(pictures::background));
}

} // namespace velorin
