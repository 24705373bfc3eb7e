#pragma once

#include "model/enums.h"

#include <QColor>
#include <QString>
#include <QUrl>

namespace velorin {

// The full-window colour under the navigation view: a light veil over the picture of the
// default theme; opaque black or light grey without a transparent window; otherwise a dark veil,
// or the theme's own background in light mode, with the window effect showing through.
QColor shellBaseColor(ThemeType type, bool transparentWindow, bool dark, const QColor& themeBackground);

// The picture of the default theme: the chosen file when it exists, else the program's own.
QUrl shellBackgroundPicture(const std::optional<QString>& customBackground);

} // namespace velorin
