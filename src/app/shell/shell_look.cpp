#include "app/shell/shell_look.h"

#include <QDir>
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

QString shellBackgroundPicture(const std::optional<QString>& customBackground, const QString& assetFolder)
{
    if (customBackground && !customBackground->isEmpty() && QFileInfo(*customBackground).isFile())
        return *customBackground;
    const QString bundled = QDir(assetFolder).filePath(QStringLiteral("images/background.png"));
    return QFileInfo(bundled).isFile() ? bundled : QString();
}

} // namespace velorin
