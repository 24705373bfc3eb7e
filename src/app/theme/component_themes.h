#pragma once

#include "app/theme/color_scheme.h"

#include <QColor>
#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

// The fixed settings of the shared controls, each computed from one colour scheme.
// Elevations are 0 throughout: the app draws flat surfaces.
namespace velorin {

// Progress indicators.
class IndicatorTheme {
    Q_GADGET
    QML_VALUE_TYPE(indicatorTheme)
    Q_PROPERTY(QColor color MEMBER color)
public:
    QColor color;
    bool operator==(const IndicatorTheme&) const = default;
};

// Tab bars: the selected tab is marked by a line along its bottom edge only.
class TabBarTheme {
    Q_GADGET
    QML_VALUE_TYPE(tabBarTheme)
    Q_PROPERTY(QColor selectedLabelColor MEMBER selectedLabelColor)
    Q_PROPERTY(QColor unselectedLabelColor MEMBER unselectedLabelColor)
    Q_PROPERTY(QColor indicatorColor MEMBER indicatorColor)
    Q_PROPERTY(int indicatorWeight MEMBER indicatorWeight)
    Q_PROPERTY(QColor dividerColor MEMBER dividerColor)
public:
    QColor selectedLabelColor;
    QColor unselectedLabelColor;
    QColor indicatorColor;
    int indicatorWeight = 2;
    QColor dividerColor = Qt::transparent;
    bool operator==(const TabBarTheme&) const = default;
};

class BottomNavigationTheme {
    Q_GADGET
    QML_VALUE_TYPE(bottomNavigationTheme)
    Q_PROPERTY(QColor backgroundColor MEMBER backgroundColor)
    Q_PROPERTY(int elevation MEMBER elevation)
    Q_PROPERTY(QColor selectedItemColor MEMBER selectedItemColor)
    Q_PROPERTY(QColor unselectedItemColor MEMBER unselectedItemColor)
    Q_PROPERTY(bool fixedLayout MEMBER fixedLayout)
    Q_PROPERTY(bool centeredInLandscape MEMBER centeredInLandscape)
public:
    QColor backgroundColor;
    int elevation = 0;
    QColor selectedItemColor;
    QColor unselectedItemColor;
    bool fixedLayout = true;  // every item always shown with its label
    bool centeredInLandscape = true;
    bool operator==(const BottomNavigationTheme&) const = default;
};

// Top and command bars.
class BarTheme {
    Q_GADGET
    QML_VALUE_TYPE(barTheme)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(int elevation MEMBER elevation)
public:
    QColor color;
    int elevation = 0;
    bool operator==(const BarTheme&) const = default;
};

// Raised surfaces such as chips and tool buttons.
class SurfaceShapeTheme {
    Q_GADGET
    QML_VALUE_TYPE(surfaceShapeTheme)
    Q_PROPERTY(int radius MEMBER radius)
    Q_PROPERTY(QColor color MEMBER color)
public:
    int radius = 8;
    QColor color;
    bool operator==(const SurfaceShapeTheme&) const = default;
};

class CardTheme {
    Q_GADGET
    QML_VALUE_TYPE(cardTheme)
    Q_PROPERTY(bool clip MEMBER clip)
    Q_PROPERTY(bool antialiasing MEMBER antialiasing)
    Q_PROPERTY(int elevation MEMBER elevation)
    Q_PROPERTY(int radius MEMBER radius)
public:
    bool clip = true;
    bool antialiasing = true;
    int elevation = 0;
    int radius = 8;
    bool operator==(const CardTheme&) const = default;
};

// Dialogs, sheets and menus.
class PanelTheme {
    Q_GADGET
    QML_VALUE_TYPE(panelTheme)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(QColor textColor MEMBER textColor)
    Q_PROPERTY(int elevation MEMBER elevation)
public:
    QColor color;
    QColor textColor;
    int elevation = 0;
    bool operator==(const PanelTheme&) const = default;
};

} // namespace velorin
