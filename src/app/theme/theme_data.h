/*
 * Bundles a colour scheme and the settings of the controls into a single value for C++ and QML.
 * dark and background are read through from the scheme, while the control settings hold their own
 * copies of its colours, made by fromScheme.
 */
#pragma once

#include "app/theme/color_scheme.h"
#include "app/theme/component_themes.h"

#include <QColor>
#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

namespace velorin {

// A complete theme of one brightness: its scheme, the page background and every control's settings.
class ThemeData {
    Q_GADGET
    QML_VALUE_TYPE(themeData)
    Q_PROPERTY(bool dark READ dark)
    Q_PROPERTY(QColor background READ background)
    Q_PROPERTY(velorin::ColorScheme colorScheme MEMBER colorScheme)
    Q_PROPERTY(velorin::IndicatorTheme indicatorTheme MEMBER indicatorTheme)
    Q_PROPERTY(velorin::TabBarTheme tabBarTheme MEMBER tabBarTheme)
    Q_PROPERTY(velorin::BottomNavigationTheme bottomNavigationTheme MEMBER bottomNavigationTheme)
    Q_PROPERTY(velorin::BarTheme barTheme MEMBER barTheme)
    Q_PROPERTY(velorin::SurfaceShapeTheme surfaceShapeTheme MEMBER surfaceShapeTheme)
    Q_PROPERTY(velorin::CardTheme cardTheme MEMBER cardTheme)
    Q_PROPERTY(velorin::PanelTheme panelTheme MEMBER panelTheme)
public:
    // Assigning another scheme here changes dark() and background() at once but leaves the control
    // settings at their old colours. Use fromScheme to replace them together.
    ColorScheme colorScheme;
    IndicatorTheme indicatorTheme;
    TabBarTheme tabBarTheme;
    BottomNavigationTheme bottomNavigationTheme;
    BarTheme barTheme;
    SurfaceShapeTheme surfaceShapeTheme;
    CardTheme cardTheme;
    PanelTheme panelTheme;

    bool dark() const { return colorScheme.dark; }
    QColor background() const { return colorScheme.background; }

    // Every control's settings taken from `scheme`.
    static ThemeData fromScheme(const ColorScheme& scheme);

    bool operator==(const ThemeData&) const = default;
};

} // namespace velorin
