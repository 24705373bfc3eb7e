#pragma once

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// Scrolls the nearest enclosing list so that an item is fully visible, its far edge on the
// list's far edge when it has to move.
class TvScroll : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The content position that shows all of [start, start + length) in a view of `viewLength`
    // at `position`, within [minimum, maximum]; `position` when it already shows it.
    static double wholeItemPosition(double position, double viewLength, double start, double length, double minimum,
                                    double maximum);
    // Moves the nearest Flickable above `item` (over `durationMs`, 0: at once); false: none.
    Q_INVOKABLE static bool showWhole(QQuickItem* item, int durationMs = 0);
};

} // namespace velorin
