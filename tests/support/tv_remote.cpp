#include "support/tv_remote.h"

#include "app/router/app_router.h"
#include "support/run_task.h"

#include <QtTest>

namespace velorin::test {

void TvRemote::press(Qt::Key key)
{
    m_driver.pressKey(key);
    processEvents(50);
}

QString TvRemote::focused() const
{
    const QQuickItem* item = m_driver.window()->activeFocusItem();
    return item ? item->objectName() : QString();
}

bool TvRemote::waitFocus(const QString& objectName, int timeoutMs) const
{
    return waitUntil([&] { return focused() == objectName; }, timeoutMs);
}

bool TvRemote::focusRingShown() const
{
    const QQuickItem* item = m_driver.window()->activeFocusItem();
    if (!item)
        return false;
    const QList<QQuickItem*> rings = item->findChildren<QQuickItem*>(QStringLiteral("focusRing"));
    return std::any_of(rings.begin(), rings.end(), [item](const QQuickItem* ring) {
        return ring->parentItem() == item && ring->isVisible() && ring->opacity() > 0;
    });
}

bool TvRemote::focusInside(const QString& objectName) const
{
    const QQuickItem* container = m_driver.find(objectName, true);
    for (const QQuickItem* at = m_driver.window()->activeFocusItem(); container && at; at = at->parentItem())
        if (at == container)
            return true;
    return false;
}

QString TvRemote::page()
{
    return AppRouter::instance().top().page;
}

bool TvRemote::waitPage(const QString& wanted, int timeoutMs)
{
    return waitUntil([&] { return page() == wanted; }, timeoutMs);
}

QString TvRemote::failure(const QString& what) const
{
    return QStringLiteral("%1; focus on \"%2\", page %3").arg(what, focused(), page());
}

bool TvRemote::toTab(int index)
{
    QQuickItem* bar = m_driver.find(QStringLiteral("tvTabBar"), true);
    if (!bar)
        return false;
    // one Back at a time, each once the last one has done its work: a Back on the bar itself
    // would ask to quit
    for (int i = 0; i < 8 && !bar->hasActiveFocus(); ++i) {
        const QString page = TvRemote::page();
        const QString focus = focused();
        press(Qt::Key_Back);
        if (!waitUntil([&] { return bar->hasActiveFocus() || TvRemote::page() != page || focused() != focus; }, 10000))
            return false;
    }
    if (!bar->hasActiveFocus())
        return false;
    for (int i = 0; i < 5 && bar->property("currentIndex").toInt() != index; ++i)
        press(bar->property("currentIndex").toInt() < index ? Qt::Key_Right : Qt::Key_Left);
    return bar->property("currentIndex").toInt() == index;
}

bool TvRemote::pressUntilFocus(Qt::Key key, const QString& objectName, int presses)
{
    // the next press once this one has moved the focus (or has had time to); two presses in a
    // row that move nothing: the focus is at an end
    int still = 0;
    for (int i = 0; i < presses && still < 2 && focused() != objectName; ++i) {
        const QString before = focused();
        press(key);
        still = waitUntil([&] { return focused() != before; }, 5000) ? 0 : still + 1;
    }
    return focused() == objectName;
}

} // namespace velorin::test
