#pragma once

#include <QObject>
#include <QQuickItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velorin {

// Moves the keyboard focus with an arrow key to the nearest control in that direction, as a
// remote walks a panel laid out as rows and grids (a menu of tiles, a list, a dialog's buttons).
// The controls are the stops of the focus chain inside a scope; nearest is measured on screen.
class DirectionalFocus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // How far `to` lies from `from` in the direction of the arrow `key`, for choosing between
    // candidates (smaller is nearer); none when it does not lie that way. Left and Right move
    // along a row: only to a control that overlaps `from` top to bottom. Up and Down prefer a
    // control that overlaps it side to side, and else take the nearest one whose centre lies
    // past its far edge (the short row below a long one).
    static std::optional<double> distance(const QRectF& from, const QRectF& to, int key);
    // The control of `scope` the arrow moves to from `from`; null when there is none that way.
    // From an item that is not a control of the scope (the scope itself), its first control.
    Q_INVOKABLE static QQuickItem* next(QQuickItem* scope, QQuickItem* from, int key);
    // Gives the focus to that control and brings it into view; false when there is none.
    Q_INVOKABLE static bool move(QQuickItem* scope, int key);
};

} // namespace velorin
