#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace velorin {

// Whether the controls draw where the keyboard focus is: from a key press until the next press
// of a mouse button or a touch. A keyboard user always sees where the keys go, however the focus
// got there (Tab, an arrow, a page that took it); a click leaves no ring behind.
class KeyboardFocus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
public:
    // Watches every window of the application from its first use.
    static KeyboardFocus& instance();
    static KeyboardFocus* create(QQmlEngine*, QJSEngine*);

    bool shown() const { return m_shown; }
    void setShown(bool shown);
    // For a control that takes the keys where Enter acts on it at once (a dialog's default
    // button): its place shows from now on, until the next mouse press or touch.
    Q_INVOKABLE void reveal() { setShown(true); }

signals:
    void shownChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyboardFocus() = default;
    bool m_shown = false;
};

} // namespace velorin
