#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// How far a song list moves for a wheel notch and for the keys a desktop list answers, so a
// list of 100,000 rows is as easy to move through as a short one.
class ListScrolling : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Rows a wheel notch moves: the desktop's wheel scroll lines (QStyleHints), at least 1 and
    // at most a page (the rows in view but one).
    static int wheelRows(double viewHeight, double rowHeight);
    // Pixels the content moves up (positive) for a wheel turn: notches (120 a notch) move by
    // rows, a touchpad by its own pixels.
    Q_INVOKABLE static double wheelStep(double angleDeltaY, double pixelDeltaY, double viewHeight, double rowHeight);
    // Pixels the content moves down (positive) for a key: Up and Down one row, Page Up and Page
    // Down the rows in view but one; Home and End minus and plus infinity (to the ends); 0 for a
    // key with modifiers or another key, which the list leaves to the window's shortcuts.
    Q_INVOKABLE static double keyStep(int key, int modifiers, double viewHeight, double rowHeight);
};

} // namespace velorin
