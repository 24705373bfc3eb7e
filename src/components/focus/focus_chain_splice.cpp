#include "components/focus/focus_chain_splice.h"

#include "components/focus/focus_fence.h"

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
    m_anchor = anchor;
    watchWindowOf(anchor);
    emit anchorChanged();
}

void FocusChainSplice::setBlock(QQuickItem* block)
{
    if (block == m_block)
        return;
    m_block = block;
    emit blockChanged();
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

QQuickItem* FocusChainSplice::tabTarget(QQuickItem* from, bool forward) const
{
    if (!usable(m_anchor) || !usable(m_block))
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

} // namespace velorin
