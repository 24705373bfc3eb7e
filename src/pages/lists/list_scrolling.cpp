#include "pages/lists/list_scrolling.h"

#include <QGuiApplication>
#include <QStyleHints>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velorin {

namespace {

int rowsInView(double viewHeight, double rowHeight)
{
    if (!(rowHeight > 0) || !(viewHeight > 0))
        return 1;
    return std::max(1, int(std::floor(viewHeight / rowHeight)));
}

} // namespace

int ListScrolling::wheelRows(double viewHeight, double rowHeight)
{
    // the desktop's lines a notch, as other lists move; never more than a page, so a notch in a
    // short view still leaves a row of what was seen
    const int lines = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
        ? QGuiApplication::styleHints()->wheelScrollLines()
        : 3;
    return std::clamp(lines, 1, std::max(1, rowsInView(viewHeight, rowHeight) - 1));
}

double ListScrolling::wheelStep(double angleDeltaY, double pixelDeltaY, double viewHeight, double rowHeight)
{
    if (pixelDeltaY != 0)
        return pixelDeltaY;
    return angleDeltaY / 120.0 * wheelRows(viewHeight, rowHeight) * std::max(0.0, rowHeight);
}

double ListScrolling::keyStep(int key, int modifiers, double viewHeight, double rowHeight)
{
    if ((modifiers & ~Qt::KeypadModifier) != Qt::NoModifier || !(rowHeight > 0))
        return 0;
    const double page = std::max(1, rowsInView(viewHeight, rowHeight) - 1) * rowHeight;
    switch (key) {
    case Qt::Key_Up: return -rowHeight;
    case Qt::Key_Down: return rowHeight;
    case Qt::Key_PageUp: return -page;
    case Qt::Key_PageDown: return page;
    case Qt::Key_Home: return -std::numeric_limits<double>::infinity();
    case Qt::Key_End: return std::numeric_limits<double>::infinity();
    default: return 0;
    }
}

} // namespace velorin
