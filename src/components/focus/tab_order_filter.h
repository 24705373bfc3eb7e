#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>

class QQuickWindow;

namespace velorin {

// A rule of a window's Tab order: while active, Tab and Shift+Tab (without Ctrl or Alt) are
// taken before the window's items see them and go where the rule says. A text field that
// takes Tab itself keeps it.
class TabOrderFilter : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
public:
    using QObject::QObject;

    bool active() const { return m_active; }
    void setActive(bool active);

signals:
    void activeChanged();

protected:
    // The rule follows the window `item` is shown in.
    void watchWindowOf(QQuickItem* item);
    // Where Tab (`forward`) or Shift+Tab from `focused` goes: null, where it goes anyway;
    // `focused` itself, nowhere (the key is taken and the focus stays).
    virtual QQuickItem* tabTarget(QQuickItem* focused, bool forward) const = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();

    QPointer<QQuickItem> m_watched;
    QPointer<QQuickWindow> m_window;
    bool m_active = true;
};

} // namespace velorin
