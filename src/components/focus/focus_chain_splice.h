#pragma once

#include "components/focus/tab_order_filter.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// While active, the Tab stops of `block` come right after `anchor` in the window's Tab order:
// Tab from the anchor goes into the block, Tab from the block's last stop goes on where Tab from
// the anchor went before, and the stop that led into the block passes over it; Shift+Tab goes
// the same way back. Where the block follows the anchor already, nothing changes.
class FocusChainSplice : public TabOrderFilter {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* anchor READ anchor WRITE setAnchor NOTIFY anchorChanged)
    Q_PROPERTY(QQuickItem* block READ block WRITE setBlock NOTIFY blockChanged)
public:
    using TabOrderFilter::TabOrderFilter;

    QQuickItem* anchor() const { return m_anchor; }
    void setAnchor(QQuickItem* anchor);
    QQuickItem* block() const { return m_block; }
    void setBlock(QQuickItem* block);

signals:
    void anchorChanged();
    void blockChanged();

protected:
    QQuickItem* tabTarget(QQuickItem* focused, bool forward) const override;

private:
    bool inBlock(const QQuickItem* item) const;
    // The first stop from `from` on (not `from` itself) that lies outside the block.
    QQuickItem* firstOutside(QQuickItem* from, bool forward) const;

    QPointer<QQuickItem> m_anchor;
    QPointer<QQuickItem> m_block;
};

} // namespace velorin
