#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

namespace velorin {

// Keeps Tab and Shift+Tab inside `scope` while it is active and holds the focus: from its last
// control Tab goes round to its first, as in a dialog, instead of to the window under it.
class FocusFence : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* scope READ scope WRITE setScope NOTIFY scopeChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
public:
    using QObject::QObject;

    QQuickItem* scope() const { return m_scope; }
    void setScope(QQuickItem* scope);
    bool active() const { return m_active; }
    void setActive(bool active);

    // The control after (or before) `from` in the window's focus chain that lies inside
    // `scope`; null when the scope holds none.
    static QQuickItem* nextInside(QQuickItem* scope, QQuickItem* from, bool forward);
    // Whether `item` is `scope` or lies below it.
    static bool isInside(const QQuickItem* item, const QQuickItem* scope);

signals:
    void scopeChanged();
    void activeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();

    QPointer<QQuickItem> m_scope;
    QPointer<QQuickWindow> m_window;
    bool m_active = true;
};

} // namespace velorin
