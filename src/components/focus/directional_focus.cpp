#include "components/focus/directional_focus.h"

#include "components/tv/tv_scroll.h"

#include <QQuickWindow>

#include <limits>

namespace velorin {

namespace {

// A control only just past `from` (a border's width) is still beside it, not beyond.
constexpr double kBeyond = 1.0;
// Out of line, a step along the arrow counts this much more than a step across it (squared):
// Down from the end of a long row takes the nearest tile of the short row below.
constexpr double kAlongWeight = 13.0;

bool isInside(const QQuickItem* item, const QQuickItem* scope)
{
    for (const QQuickItem* at = item; at; at = at->parentItem())
        if (at == scope)
            return true;
    return false;
}

bool takesFocus(const QQuickItem* item)
{
    return item->activeFocusOnTab() && item->isVisible() && item->isEnabled() && item->width() > 0 && item->height() > 0;
}

QRectF sceneRectOf(const QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

// The controls of the scope, in the order of the focus chain.
QList<QQuickItem*> controlsOf(QQuickItem* scope)
{
    QList<QQuickItem*> out;
    // the chain is a ring that passes through the scope's items; the bound guards one that never closes
    QQuickItem* at = scope;
    for (int step = 0; step < 10000; ++step) {
        at = at->nextItemInFocusChain(true);
        if (!at || at == scope || out.contains(at))
            break;
        if (isInside(at, scope) && takesFocus(at))
            out << at;
    }
    return out;
}

} // namespace

std::optional<double> DirectionalFocus::distance(const QRectF& from, const QRectF& to, int key)
{
    const bool vertical = key == Qt::Key_Up || key == Qt::Key_Down;
    if (!vertical && key != Qt::Key_Left && key != Qt::Key_Right)
        return std::nullopt;
    const bool forward = key == Qt::Key_Down || key == Qt::Key_Right;
    const double along = vertical ? to.center().y() - from.center().y() : to.center().x() - from.center().x();
    if ((forward ? along : -along) <= kBeyond)
        return std::nullopt;
    // the gap between the facing edges, nothing where they overlap
    const double gap = vertical ? (forward ? to.top() - from.bottom() : from.top() - to.bottom())
                                : (forward ? to.left() - from.right() : from.left() - to.right());
    const double step = std::max(0.0, gap);
    const bool across = vertical ? to.left() < from.right() && to.right() > from.left()
                                 : to.top() < from.bottom() && to.bottom() > from.top();
    const double sideways = vertical ? std::abs(to.center().x() - from.center().x()) : std::abs(to.center().y() - from.center().y());
    if (across)
        return step + sideways / 1000.0;
    // Left and Right stay in the row: at its end they go nowhere
    if (!vertical)
        return std::nullopt;
    // out of line, only a control wholly past `from`
    const double farEdge = vertical ? (forward ? from.bottom() : from.top()) : (forward ? from.right() : from.left());
    const double centre = vertical ? to.center().y() : to.center().x();
    if (forward ? centre <= farEdge : centre >= farEdge)
        return std::nullopt;
    // past every control across from `from`
    constexpr double kOutOfLine = 1e12;
    return kOutOfLine + kAlongWeight * step * step + sideways * sideways;
}

QQuickItem* DirectionalFocus::next(QQuickItem* scope, QQuickItem* from, int key)
{
    if (!scope)
        return nullptr;
    const QList<QQuickItem*> controls = controlsOf(scope);
    if (!from || !controls.contains(from)) {
        // the focus rests on the panel, not on a control of it: any arrow starts at the first
        const bool arrow = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
        return arrow && !controls.isEmpty() ? controls.first() : nullptr;
    }
    const QRectF origin = sceneRectOf(from);
    QQuickItem* best = nullptr;
    double nearest = std::numeric_limits<double>::infinity();
    for (QQuickItem* control : controls) {
        if (control == from || isInside(from, control) || isInside(control, from))
            continue;
        const std::optional<double> d = distance(origin, sceneRectOf(control), key);
        if (d && *d < nearest) {
            nearest = *d;
            best = control;
        }
    }
    return best;
}

bool DirectionalFocus::move(QQuickItem* scope, int key)
{
    if (!scope || !scope->window())
        return false;
    QQuickItem* target = next(scope, scope->window()->activeFocusItem(), key);
    if (!target)
        return false;
    target->forceActiveFocus(Qt::TabFocusReason);
    TvScroll::showWhole(target);
    return true;
}

} // namespace velorin
