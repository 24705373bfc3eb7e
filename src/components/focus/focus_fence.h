#pragma once

#include "components/focus/tab_order_filter.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// Keeps Tab and Shift+Tab inside `scope` while it is active and holds the focus: from its last
// control Tab goes round to its first, as in a dialog, instead of to the window under it.
class FocusFence : public TabOrderFilter {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* scope READ scope WRITE setScope NOTIFY scopeChanged)
public:
    using TabOrderFilter::TabOrderFilter;

    QQuickItem* scope() const { return m_scope; }
    void setScope(QQuickItem* scope);

    // The control after (or before) `from` in the window's focus chain that lies inside
    // `scope`; null when the scope holds none.
    static QQuickItem* nextInside(QQuickItem* scope, QQuickItem* from, bool forward);
    // Whether `item` is `scope` or lies below it.
    static bool isInside(const QQuickItem* item, const QQuickItem* scope);

signals:
    void scopeChanged();

protected:
    QQuickItem* tabTarget(QQuickItem* focused, bool forward) const override;

private:
    QPointer<QQuickItem> m_scope;
};

} // namespace velorin
