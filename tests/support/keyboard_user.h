#pragma once

#include "support/window_driver.h"

#include <QQuickItem>
#include <QString>
#include <QStringList>

#include <functional>

namespace velorin::test {

// A person at the program's window with the keyboard alone: keys pressed one at a time, and
// where the focus stands after each, as that person sees it.
class KeyboardUser {
public:
    explicit KeyboardUser(WindowDriver& driver) : m_driver(driver) {}

    // A press of the key (down, then up), and a moment for the window to answer it.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    QQuickItem* focused() const;
    // The focused item's objectName, or its type where it has none.
    QString focusedName() const;
    bool waitFocus(const std::function<bool(QQuickItem*)>& wanted, int timeoutMs = 20000) const;
    bool waitFocusNamed(const QString& objectName, int timeoutMs = 20000) const;

    // Whether the person sees where the keys are: the focused item lies in the window, inside
    // every view that clips it, and a focus ring of it (or of the control that holds it) shows.
    // Fills `why` when not.
    bool focusSeen(QString* why = nullptr) const;
    // The window's own minimise, maximise and close buttons.
    static bool isWindowButton(const QQuickItem* item);
    static bool isInside(const QQuickItem* item, const QQuickItem* ancestor);

    // Presses Tab (Shift+Tab when `backwards`) until the focus is on an item `wanted` accepts, at
    // most `presses` times; at every stop on the way the focus must be seen and never be on a
    // window button, else the walk stops with `problem()` set.
    bool tabUntil(const std::function<bool(QQuickItem*)>& wanted, int presses = 80, bool backwards = false);
    bool tabUntilNamed(const QString& objectName, int presses = 80, bool backwards = false);
    // Tab from the focus on until it comes back there (at most `presses`), with the same checks
    // at every stop; answers the stops' names in order, empty with `problem()` set when the
    // round does not close or a stop fails.
    QStringList tabRound(int presses = 120);

    QString problem() const { return m_problem; }
    // `what`, with where the focus is.
    QString failure(const QString& what) const;

private:
    bool checkStop();

    WindowDriver& m_driver;
    QString m_problem;
};

} // namespace velorin::test
