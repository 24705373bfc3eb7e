/*
 * Drives the window by key presses and judges after each one whether a person could tell where the
 * focus is. The Tab walks go through press(), then checkStop(), which refuses window buttons and
 * waits for focusSeen(). A failed stop ends the walk and leaves its reason in m_problem, which
 * each new walk clears first. Focus is read afresh from the window each time, since any event may
 * move it.
 */
#include "support/keyboard_user.h"

#include "support/run_task.h"

#include <QtTest>

namespace velorin::test {

namespace {

void collectRings(QQuickItem* item, QList<QQuickItem*>& rings)
{
    // isVisible() is also false under a hidden parent, so a hidden branch can be skipped whole.
    if (!item || !item->isVisible())
        return;
    if (item->objectName() == QLatin1String("focusRing"))
        rings << item;
    for (QQuickItem* child : item->childItems())
        collectRings(child, rings);
}

} // namespace

void KeyboardUser::press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    m_driver.pressKey(key, modifiers);
    processEvents(60);
}

QQuickItem* KeyboardUser::focused() const
{
    return m_driver.window() ? m_driver.window()->activeFocusItem() : nullptr;
}

QString KeyboardUser::focusedName() const
{
    const QQuickItem* item = focused();
    if (!item)
        return QStringLiteral("(nothing)");
    return item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : item->objectName();
}

bool KeyboardUser::waitFocus(const std::function<bool(QQuickItem*)>& wanted, int timeoutMs) const
{
    // The focus is read again at every poll, and having none counts as not there yet.
    return waitUntil([&] { return focused() && wanted(focused()); }, timeoutMs);
}

bool KeyboardUser::waitFocusNamed(const QString& objectName, int timeoutMs) const
{
    return waitFocus([&](QQuickItem* item) { return item->objectName() == objectName; }, timeoutMs);
}

bool KeyboardUser::isInside(const QQuickItem* item, const QQuickItem* ancestor)
{
    // The walk begins at the item itself, so an item is inside itself.
    for (const QQuickItem* at = item; at; at = at->parentItem())
        if (at == ancestor)
            return true;
    return false;
}

bool KeyboardUser::isWindowButton(const QQuickItem* item)
{
    static const QStringList names{QStringLiteral("minimizeButton"), QStringLiteral("maximizeButton"),
                                   QStringLiteral("closeButton"), QStringLiteral("fullScreenMinimizeButton"),
                                   QStringLiteral("fullScreenMaximizeButton"), QStringLiteral("fullScreenCloseButton")};
    return item && names.contains(item->objectName());
}

bool KeyboardUser::focusSeen(QString* why) const
{
    auto fail = [&](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    QQuickItem* item = focused();
    // focused() is null without a window, so the null test must come first to guard the window()
    // call. Focus on the window's content item means no control has it.
    if (!item || item == m_driver.window()->contentItem())
        return fail(QStringLiteral("nothing holds the focus"));
    if (!WindowDriver::inSight(item))
        return fail(focusedName() + QStringLiteral(" is out of sight"));
    // Only the centre must lie within each clipping ancestor. In a view clipping y from 0 to 400,
    // an item 40 high at y 370 passes with its centre at 390, while one at y 390 fails with 410.
    const QPointF centre = WindowDriver::sceneRect(item).center();
    for (const QQuickItem* at = item->parentItem(); at; at = at->parentItem())
        if (at->clip() && !WindowDriver::sceneRect(at).contains(centre))
            return fail(focusedName() + QStringLiteral(" is scrolled out of its view ") + at->objectName());
    QList<QQuickItem*> rings;
    collectRings(m_driver.window()->contentItem(), rings);
    for (QQuickItem* ring : rings) {
        // The ring's target may be the focused item or an ancestor of it, so a ring around a whole
        // control counts for a field within it.
        const auto* target = ring->property("target").value<QQuickItem*>();
        if (ring->property("shown").toBool() && target && isInside(item, target) && WindowDriver::inSight(ring))
            return true;
    }
    return fail(focusedName() + QStringLiteral(" shows no focus ring"));
}

bool KeyboardUser::checkStop()
{
    QString why;
    // This is tested before the wait, because a window button is wrong at once however well its
    // ring shows.
    if (isWindowButton(focused())) {
        m_problem = failure(QStringLiteral("Tab reached a window button"));
        return false;
    }
    // the ring follows the focus within a frame
    if (!waitUntil([&] { return focusSeen(&why); }, 3000)) {
        // Each poll that fails overwrites `why`, so this reports the latest reason.
        m_problem = failure(why);
        return false;
    }
    return true;
}

bool KeyboardUser::tabUntil(const std::function<bool(QQuickItem*)>& wanted, int presses, bool backwards)
{
    m_problem.clear();
    for (int i = 0; i < presses; ++i) {
        // Looking before pressing means that no key is sent when the focus is already right. The
        // look after the loop covers the last press: with `presses` 1 there are two looks around
        // one Tab.
        if (focused() && wanted(focused()))
            return true;
        press(Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        if (!checkStop())
            return false;
    }
    if (focused() && wanted(focused()))
        return true;
    m_problem = failure(QStringLiteral("Tab did not reach the control within %1 presses").arg(presses));
    return false;
}

bool KeyboardUser::tabUntilNamed(const QString& objectName, int presses, bool backwards)
{
    return tabUntil([&](QQuickItem* item) { return item->objectName() == objectName; }, presses, backwards);
}

QStringList KeyboardUser::tabRound(int presses)
{
    m_problem.clear();
    // The starting item is checked only when Tab returns to it, and its name then comes last: from
    // A in a ring of A, B and C the answer is B, C, A.
    QQuickItem* start = focused();
    QStringList stops;
    for (int i = 0; i < presses; ++i) {
        press(Qt::Key_Tab);
        if (!checkStop())
            return {};
        stops << focusedName();
        if (qEnvironmentVariableIsSet("VELORIN_KEYS_DEBUG"))
            qInfo("%s", qPrintable(failure(QStringLiteral("stop"))));
        if (focused() == start)
            return stops;
    }
    m_problem = failure(QStringLiteral("Tab never came back round; stops: ") + stops.join(QStringLiteral(", ")));
    return {};
}

QString KeyboardUser::failure(const QString& what) const
{
    QString where = focusedName();
    if (const QQuickItem* item = focused()) {
        // Only the nearest named ancestor is added, enough to tell apart items that share a name.
        for (const QQuickItem* at = item->parentItem(); at; at = at->parentItem())
            if (!at->objectName().isEmpty()) {
                where += QStringLiteral(" in ") + at->objectName();
                break;
            }
        const QRectF rect = WindowDriver::sceneRect(item);
        where += QStringLiteral(" at %1,%2").arg(rect.x()).arg(rect.y());
    }
    return QStringLiteral("%1; focus on %2").arg(what, where);
}

} // namespace velorin::test
