/*
 * Sorts key codes into select and back keys and works out a tab bar's answer, without keeping
 * state.
 */
#include "components/tv/tv_keys.h"

namespace velorin {

bool TvKeys::isSelect(int key)
{
    return key == Qt::Key_Select || key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool TvKeys::isBack(int key)
{
    return key == Qt::Key_Back || key == Qt::Key_Escape;
}

// Left on the first tab and Right on the last give HandOn, so a single tab hands on both.
TvKeys::TabBarAction TvKeys::tabBarAction(int index, int count, int key)
{
    switch (key) {
    case Qt::Key_Left:
        return index > 0 ? PreviousTab : HandOn;
    case Qt::Key_Right:
        return index < count - 1 ? NextTab : HandOn;
    case Qt::Key_Down:
        return HandOn;
    default:
        return isBack(key) ? Back : Pass;
    }
}

} // namespace velorin
