/*
 * Keeps an event filter on whichever window the watched item is in, and turns a Tab press there
 * into a focus change. Subclasses supply the item through watchWindowOf and the destination
 * through tabTarget. A press that gets a destination is consumed; other events go on to the
 * window.
 */
#include "components/focus/tab_order_filter.h"

#include <QKeyEvent>
#include <QQuickWindow>

namespace velorin {

void TabOrderFilter::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged();
}

void TabOrderFilter::watchWindowOf(QQuickItem* item)
{
    if (item == m_watched)
        return;
    if (m_watched)
        disconnect(m_watched, nullptr, this, nullptr);
    m_watched = item;
    if (m_watched)
        connect(m_watched, &QQuickItem::windowChanged, this, &TabOrderFilter::watchWindow);
    // The signal reports only later moves, so an item already in a window has to be picked up
    // here.
    watchWindow();
}

void TabOrderFilter::watchWindow()
{
    QQuickWindow* window = m_watched ? m_watched->window() : nullptr;
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
}

bool TabOrderFilter::eventFilter(QObject* watched, QEvent* event)
{
    // the type first: a window that is being destroyed sends itself events
    if (event->type() != QEvent::KeyPress || watched != m_window || !m_active)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
        return false;
    // Shift+Tab can arrive as Backtab or as Tab with Shift held; both count as backward.
    const bool backward = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
    QQuickItem* focused = m_window->activeFocusItem();
    if (!focused || focused->inherits("QQuickTextEdit"))
        return false;
    QQuickItem* target = tabTarget(focused, !backward);
    if (!target)
        return false;
    // A target equal to the focused item still consumes the key, which keeps the focus where it
    // is.
    if (target != focused)
        target->forceActiveFocus(backward ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return true;
}

} // namespace velorin
