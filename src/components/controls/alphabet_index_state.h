#pragma once

#include <QObject>
#include <QPointF>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// The drag state of the alphabet index strip: which letter cell lies under the pointer.
// Cells are `cellHeight` tall and stacked from the strip's top; a position past the last cell
// (or above the first) selects nothing new, so the last selection stays.
class AlphabetIndexState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(double pointerY READ pointerY NOTIFY pointerYChanged)
    Q_PROPERTY(int count MEMBER m_count NOTIFY countChanged)
    Q_PROPERTY(double cellHeight MEMBER m_cellHeight NOTIFY countChanged)
public:
    explicit AlphabetIndexState(QObject* parent = nullptr);

    int selectedIndex() const { return m_selectedIndex; }
    double pointerY() const { return m_pointerY; }
    // The cell at a vertical position in the strip, -1 when none.
    int cellAt(double y) const;

    // Drag start or update at `y` (strip coordinates). `stripOrigin` is the strip's top-left
    // corner in the coordinates of the box the page reports in.
    Q_INVOKABLE void dragTo(double y, QPointF stripOrigin = {});
    // Drag end or cancel.
    Q_INVOKABLE void endDrag();

signals:
    void selectedIndexChanged();
    void pointerYChanged();
    void countChanged();
    // The letter under the pointer and its cell's centre (left edge, half the height down).
    void select(int index, QPointF centre);
    void ended();

private:
    int m_selectedIndex = -1;
    double m_pointerY = 0;
    int m_count = 0;
    double m_cellHeight = 18;
};

} // namespace velorin
