#pragma once

#include "support/window_driver.h"

#include <QString>

namespace velorin::test {

// A remote control in the program's own window: the arrows, select and Back, each a press
// and a release, and where the focus and the route stack stand after them.
class TvRemote {
public:
    explicit TvRemote(WindowDriver& driver) : m_driver(driver) {}

    // A press of the key (down, then up), and a moment for the page to answer it.
    void press(Qt::Key key);
    // The objectName of the item that holds the keyboard focus ("" when none).
    QString focused() const;
    bool waitFocus(const QString& objectName, int timeoutMs = 20000) const;
    // Whether the item holding the focus shows it with its focus ring.
    bool focusRingShown() const;
    // Whether the item holding the focus lies inside the visible item of that name.
    bool focusInside(const QString& objectName) const;
    // The page the route stack shows on top (the page file's name).
    static QString page();
    static bool waitPage(const QString& page, int timeoutMs = 20000);
    // `what` with where the focus and the route stack are, for failure messages.
    QString failure(const QString& what) const;
    // From anywhere in the TV shell to its tab bar with Back, then along it to tab `index`;
    // false when the bar takes no focus or the tab is not reached.
    bool toTab(int index);
    // Presses `key` until the item of that name holds the focus, at most `presses` times and
    // not past an end (where the key moves the focus no more).
    bool pressUntilFocus(Qt::Key key, const QString& objectName, int presses = 30);

private:
    WindowDriver& m_driver;
};

} // namespace velorin::test
