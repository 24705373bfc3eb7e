#include "components/focus/focus_chain_splice.h"

#include "components/focus/focus_fence.h"

#include <QKeyEvent>
#include <QQuickWindow>

namespace velorin {

namespace {

// More stops than any window has: the bound guards a chain that never comes round.
constexpr int kLongestChain = 10000;

bool usable(const QQuickItem* item)
{
    return item && item->isVisible() && item->isEnabled();
}

} // namespace

void FocusChainSplice::setAnchor(QQuickItem* anchor)
{
    if (anchor == m_anchor)
        return;
    if (m_anchor)
        disconnect(m_anchor, nullptr, this, nullptr);
    m_anchor = anchor;
    if (m_anchor)
        connect(m_anchor, &QQuickItem::windowChanged, this, &FocusChainSplice::watchWindow);
    watchWindow();
    emit anchorChanged();
}

void FocusChainSplice::setBlock(QQuickItem* block)
{
    if (block == m_block)
        return;
    m_block = block;
    emit blockChanged();
}

void FocusChainSplice::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged();
}

void FocusChainSplice::watchWindow()
{
    QQuickWindow* window = m_anchor ? m_anchor->window() : nullptr;
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
}

bool FocusChainSplice::inBlock(const QQuickItem* item) const
{
    return FocusFence::isInside(item, m_block);
}

QQuickItem* FocusChainSplice::firstOutside(QQuickItem* from, bool forward) const
{
    QQuickItem* at = from;
    for (int step = 0; step < kLongestChain && at; ++step) {
        at = at->nextItemInFocusChain(forward);
        if (at == from || !inBlock(at))
            return at;
    }
    return nullptr;
}

QQuickItem* FocusChainSplice::nextStop(QQuickItem* from, bool forward) const
{
    if (!m_active || !from || !usable(m_anchor) || !usable(m_block))
        return nullptr;
    QQuickItem* anchor = m_anchor;
    // the block where it is already
    if (inBlock(anchor->nextItemInFocusChain(true)))
        return nullptr;
    QQuickItem* blockFirst = FocusFence::nextInside(m_block, anchor, true);
    if (!blockFirst)
        return nullptr;  // nothing of the block takes the keys: the order as it is
    QQuickItem* afterAnchor = firstOutside(anchor, true);
    QQuickItem* natural = from->nextItemInFocusChain(forward);
    if (forward) {
        if (from == anchor)
            return blockFirst;
        if (inBlock(from))
            return inBlock(natural) ? nullptr : afterAnchor;
        // the stop before the block's own place passes over it
        return inBlock(natural) ? firstOutside(natural, true) : nullptr;
    }
    if (inBlock(from))
        return inBlock(natural) ? nullptr : anchor;
    if (from == afterAnchor)
        return FocusFence::nextInside(m_block, from, false);
    // back from the anchor, or from the stop after the block's own place: over the block
    return inBlock(natural) ? firstOutside(natural, false) : nullptr;
}

bool FocusChainSplice::eventFilter(QObject* watched, QEvent* event)
{
    // the type first: a window that is being destroyed sends itself events
    if (event->type() != QEvent::KeyPress || watched != m_window)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
        return false;
    const bool backward = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
    QQuickItem* focused = m_window->activeFocusItem();
    // a text field that takes Tab itself keeps it
    if (!focused || focused->inherits("QQuickTextEdit"))
        return false;
    QQuickItem* next = nextStop(focused, !backward);
    if (!next || next == focused)
        return false;
    next->forceActiveFocus(backward ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return true;
}

} // namespace velorin
