/*
 * Turns window input into one shared flag that says whether the focus place is drawn. A filter on
 * the application object sees events before their receivers do: key presses raise the flag, mouse
 * presses and touches lower it, and a signal goes out only when the value really changes.
 */
#include "components/focus/keyboard_focus.h"

#include "app/qml/process_singleton.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

namespace velorin {

KeyboardFocus& KeyboardFocus::instance()
{
    static KeyboardFocus* focus = [] {
        auto* made = new KeyboardFocus;  // lives until the process ends, shared by every engine
        // The filter is installed only here, once, so the first call must come after the
        // application object exists.
        if (QCoreApplication* app = QCoreApplication::instance())
            app->installEventFilter(made);
        return made;
    }();
    return *focus;
}

KeyboardFocus* KeyboardFocus::create(QQmlEngine*, QJSEngine*)
{
    return shareWithQml(instance());
}

void KeyboardFocus::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    emit shownChanged();
}

bool KeyboardFocus::eventFilter(QObject* watched, QEvent* event)
{
    // The window receives each input event once before its items do.
    if (watched->isWindowType()) {
        switch (event->type()) {
        case QEvent::KeyPress:
            setShown(true);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            setShown(false);
            break;
        default:
            break;
        }
    }
    return false;
}

} // namespace velorin
