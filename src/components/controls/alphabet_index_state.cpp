/*
 * Turns pointer positions on the strip into a selected cell and signals, until endDrag resets the
 * selection to -1.
 */
#include "components/controls/alphabet_index_state.h"

#include <cmath>

namespace velorin {

AlphabetIndexState::AlphabetIndexState(QObject* parent)
    : QObject(parent)
{
}

int AlphabetIndexState::cellAt(double y) const
{
    // NaN passes both comparisons, so isfinite() must stop it before the cast to int.
    if (m_cellHeight <= 0 || y < 0 || !std::isfinite(y))
        return -1;
    const int index = int(std::floor(y / m_cellHeight));
    return index < m_count ? index : -1;
}

void AlphabetIndexState::dragTo(double y, QPointF stripOrigin)
{
    if (m_pointerY != y) {
        m_pointerY = y;
        emit pointerYChanged();
    }
    const int index = cellAt(y);
    if (index < 0)
        return;
    if (index != m_selectedIndex) {
        m_selectedIndex = index;
        emit selectedIndexChanged();
    }
    // Sent even when the index is unchanged. Cell 2 at height 18 has its centre at 45.
    emit select(index, QPointF(stripOrigin.x(), stripOrigin.y() + index * m_cellHeight + m_cellHeight / 2));
}

void AlphabetIndexState::endDrag()
{
    if (m_selectedIndex != -1) {
        m_selectedIndex = -1;
        emit selectedIndexChanged();
    }
    emit ended();
}

} // namespace velorin
