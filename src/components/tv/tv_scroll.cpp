/*
 * Finds the Flickable around an item, maps the item into its content and moves the content
 * position along one axis. wholeItemPosition does the arithmetic for either axis, and moveTo sets
 * the result at once or animates to it.
 */
#include "components/tv/tv_scroll.h"

#include <QPropertyAnimation>

#include <algorithm>

namespace velorin {
namespace {

QQuickItem* enclosingFlickable(QQuickItem* item)
{
    // Starts at the parent, so an item that is itself a Flickable is not scrolled within itself.
    for (QQuickItem* p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        if (p->inherits("QQuickFlickable"))
            return p;
    }
    return nullptr;
}

void moveTo(QQuickItem* flickable, const char* property, double value, int durationMs)
{
    if (durationMs <= 0) {
        flickable->setProperty(property, value);
        return;
    }
    // With no start value set, the animation runs from the property's current value. It deletes
    // itself when stopped, or goes with the flickable, its parent.
    auto* animation = new QPropertyAnimation(flickable, property, flickable);
    animation->setDuration(durationMs);
    animation->setEndValue(value);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

// In a view of 300 at position 0, an item from 250 to 350 gives 350 - 300 = 50. An item before the
// view is aligned by its far edge too: at position 400, one from 350 to 450 gives 150.
double TvScroll::wholeItemPosition(double position, double viewLength, double start, double length, double minimum,
                                   double maximum)
{
    double target = position;
    if (start + length > position + viewLength)
        target = start + length - viewLength;
    else if (start < position)
        target = start + length - viewLength;
    // Content shorter than the view can put maximum below minimum, which std::clamp does not
    // allow; the position is then minimum.
    return std::clamp(target, minimum, std::max(minimum, maximum));
}

bool TvScroll::showWhole(QQuickItem* item, int durationMs)
{
    QQuickItem* flickable = enclosingFlickable(item);
    if (!flickable)
        return false;
    auto* content = flickable->property("contentItem").value<QQuickItem*>();
    if (!content)
        return false;
    const QRectF rect = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
    // Sideways only if the width overflows and the height fits, with half a pixel of tolerance;
    // content overflowing both ways scrolls vertically.
    const bool horizontal = flickable->property("contentWidth").toDouble() > flickable->width() + 0.5
                            && flickable->property("contentHeight").toDouble() <= flickable->height() + 0.5;
    if (horizontal) {
        const double origin = flickable->property("originX").toDouble();
        const double maxX = origin + flickable->property("contentWidth").toDouble() - flickable->width()
                            + flickable->property("rightMargin").toDouble();
        const double minX = origin - flickable->property("leftMargin").toDouble();
        const double x = flickable->property("contentX").toDouble();
        const double target = wholeItemPosition(x, flickable->width(), rect.x(), rect.width(), minX, maxX);
        if (target != x)
            moveTo(flickable, "contentX", target, durationMs);
        return true;
    }
    const double origin = flickable->property("originY").toDouble();
    // With origin 0, content 1000, view 400 and a bottom margin of 20, the last position is 620.
    const double maxY = origin + flickable->property("contentHeight").toDouble() - flickable->height()
                        + flickable->property("bottomMargin").toDouble();
    const double minY = origin - flickable->property("topMargin").toDouble();
    const double y = flickable->property("contentY").toDouble();
    const double target = wholeItemPosition(y, flickable->height(), rect.y(), rect.height(), minY, maxY);
    if (target != y)
        moveTo(flickable, "contentY", target, durationMs);
    return true;
}

} // namespace velorin
