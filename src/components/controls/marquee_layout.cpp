/*
 * Computes a marquee's scroll figures in a pure function and caches them in a QML object, which
 * signals metricsChanged only when a figure differs.
 */
#include "components/controls/marquee_layout.h"

#include <algorithm>
#include <cmath>

namespace velorin {

MarqueeMetrics marqueeMetrics(double contentWidth, double boxWidth, double speed, bool loop, bool centreWhenFits)
{
    MarqueeMetrics m;
    const double free = boxWidth - contentWidth;
    m.overflowing = contentWidth > boxWidth;
    m.leadingSpace = (centreWhenFits && !m.overflowing) ? free / 2 : 0;
    m.gap = std::max(free, 10.0);
    if (m.overflowing && speed > 0) {
        m.distance = loop ? contentWidth + 10 : contentWidth - boxWidth;
        // Content 300 in a box of 200 at speed 40 with loop scrolls 310, which takes 4505 ms.
        m.durationMs = int(std::floor(m.distance / (speed * 1.72) * 1000));
    }
    return m;
}

MarqueeLayout::MarqueeLayout(QObject* parent)
    : QObject(parent)
{
    // Properties declared with MEMBER have no setter to call update(), so their shared notify
    // signal does it; setBoxWidth relies on this too.
    connect(this, &MarqueeLayout::changed, this, &MarqueeLayout::update);
}

void MarqueeLayout::setContentWidth(double width)
{
    if (width == m_contentWidth)
        return;
    m_contentWidth = width;
    // contentWidthChanged is not wired to update(), and calling it first lets that signal's
    // handlers read new metrics.
    update();
    emit contentWidthChanged();
}

void MarqueeLayout::setBoxWidth(double width)
{
    if (width == m_boxWidth)
        return;
    m_boxWidth = width;
    emit changed();
}

void MarqueeLayout::update()
{
    const MarqueeMetrics next = marqueeMetrics(m_contentWidth, m_boxWidth, m_speed, m_loop, m_centreWhenFits);
    if (next == m_metrics)
        return;
    m_metrics = next;
    emit metricsChanged();
}

} // namespace velorin
