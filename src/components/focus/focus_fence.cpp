#include "components/focus/focus_fence.h"

namespace velorin {

void FocusFence::setScope(QQuickItem* scope)
{
    if (scope == m_scope)
        return;
    m_scope = scope;
    watchWindowOf(scope);
    emit scopeChanged();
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

QQuickItem* FocusFence::tabTarget(QQuickItem* focused, bool forward) const
{
    if (!m_scope || !m_scope->isVisible() || !isInside(focused, m_scope))
        return nullptr;
    // the key stays inside, also where the scope has no other control to go to
    QQuickItem* next = nextInside(m_scope, focused, forward);
    return next ? next : focused;
}

} // namespace velorin
