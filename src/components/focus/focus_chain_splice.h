#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

namespace velorin {

// While active, the Tab stops of `block` come right after `anchor` in the window's Tab order:
// Tab from the anchor goes into the block, Tab from the block's last stop goes on where Tab from
// the anchor went before, and the stop that led into the block passes over it; Shift+Tab goes
// the same way back. Where the block follows the anchor already, nothing changes.
class FocusChainSplice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* anchor READ anchor WRITE setAnchor NOTIFY anchorChanged)
    Q_PROPERTY(QQuickItem* block READ block WRITE setBlock NOTIFY blockChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
public:
    using QObject::QObject;

    QQuickItem* anchor() const { return m_anchor; }
    void setAnchor(QQuickItem* anchor);
    QQuickItem* block() const { return m_block; }
    void setBlock(QQuickItem* block);
    bool active() const { return m_active; }
    void setActive(bool active);

    // Where Tab (or Shift+Tab) from `from` goes with the block moved after the anchor; null
    // where it goes where it always did.
    QQuickItem* nextStop(QQuickItem* from, bool forward) const;

signals:
    void anchorChanged();
    void blockChanged();
    void activeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();
    bool inBlock(const QQuickItem* item) const;
    // The first stop from `from` on (not `from` itself) that lies outside the block.
    QQuickItem* firstOutside(QQuickItem* from, bool forward) const;

    QPointer<QQuickItem> m_anchor;
    QPointer<QQuickItem> m_block;
    QPointer<QQuickWindow> m_window;
    bool m_active = true;
};

} // namespace velorin
