#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <cmath>
#include <limits>

namespace velorin {

// How tall an option sheet is and whether its list scrolls. Its estimate is 48 px a row plus
// 70 plus the window's bottom inset; in portrait it is used while below half the window, else
// the panel takes its default (half the window) and the list scrolls. Landscape: full height.
struct FilterSectionSize {
    double panelHeight = std::numeric_limits<double>::quiet_NaN();  // NaN: the panel's default
    bool scrolls = false;
};

FilterSectionSize filterSectionSize(int optionCount, double windowWidth, double windowHeight, double bottomInset);

class FilterSectionSizing : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static double panelHeight(int optionCount, double windowWidth, double windowHeight, double bottomInset)
    {
        return filterSectionSize(optionCount, windowWidth, windowHeight, bottomInset).panelHeight;
    }
    Q_INVOKABLE static bool scrolls(int optionCount, double windowWidth, double windowHeight, double bottomInset)
    {
        return filterSectionSize(optionCount, windowWidth, windowHeight, bottomInset).scrolls;
    }
};

} // namespace velorin
