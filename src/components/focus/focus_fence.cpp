#include "components/focus/focus_fence.h"

#include <QKeyEvent>
#include <QQuickWindow>

namespace velorin {

void FocusFence::setScope(QQuickItem* scope)
{
    if (scope == m_scope)
        return;
    if (m_scope)
        disconnect(m_scope, nullptr, this, nullptr);
    m_scope = scope;
    if (m_scope)
        connect(m_scope, &QQuickItem::windowChanged, this, &FocusFence::watchWindow);
    watchWindow();
    emit scopeChanged();
}

void FocusFence::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged();
}

void FocusFence::watchWindow()
{
    QQuickWindow* window = m_scope ? m_scope->window() : nullptr;
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
}

bool FocusFence::isInside(const QQuickItem* item, const QQuickItem* scope)
{
    for (const QQuickItem* at = item; at; at = at->parentItem())
        if (at == scope)
            return true;
    return false;
}

QQuickItem* FocusFence::nextInside(QQuickItem* scope, QQuickItem* from, bool forward)
{
    if (!scope || !from)
        return nullptr;
    // the chain is a ring: going on from inside comes back inside; the bound guards a ring
    // that never does
    QQuickItem* at = from;
    for (int step = 0; step < 10000; ++step) {
        at = at->nextItemInFocusChain(forward);
        if (!at || at == from)
            return isInside(at, scope) ? at : nullptr;
        if (isInside(at, scope))
            return at;
    }
    return nullptr;
}

bool FocusFence::eventFilter(QObject* watched, QEvent* event)
{
    // the type first: a window that is being destroyed sends itself events
    if (event->type() != QEvent::KeyPress || watched != m_window || !m_active || !m_scope || !m_scope->isVisible())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    const bool backward = key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
    if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
        return false;
    QQuickItem* focused = m_window->activeFocusItem();
    if (!isInside(focused, m_scope))
        return false;
    // a text field that takes Tab itself keeps it
    if (focused->inherits("QQuickTextEdit"))
        return false;
    if (QQuickItem* next = nextInside(m_scope, focused, !backward); next && next != focused)
        next->forceActiveFocus(backward ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return true;
}

} // namespace velorin
