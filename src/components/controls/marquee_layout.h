#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// The numbers of one marquee: where the content starts, whether it scrolls, how far and how long.
struct MarqueeMetrics {
    double leadingSpace = 0;   // half the free width when the content fits and is centred
    bool overflowing = false;  // content wider than the box
    double gap = 10;           // after the content: the larger of the free width and 10
    double distance = 0;       // one scroll: content + 10 with loop, else content - box
    int durationMs = 0;        // distance / (speed × 1.72) s, rounded down to whole ms

    bool operator==(const MarqueeMetrics&) const = default;
};

MarqueeMetrics marqueeMetrics(double contentWidth, double boxWidth, double speed, bool loop, bool centreWhenFits);

// The metrics for MarqueeText, recomputed when a width changes. `contentChanged` tells the view
// to jump back to the start and begin the scroll after its start delay.
class MarqueeLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double contentWidth READ contentWidth WRITE setContentWidth NOTIFY contentWidthChanged)
    Q_PROPERTY(double boxWidth READ boxWidth WRITE setBoxWidth NOTIFY changed)
    Q_PROPERTY(double speed MEMBER m_speed NOTIFY changed)
    Q_PROPERTY(bool loop MEMBER m_loop NOTIFY changed)
    Q_PROPERTY(bool centreWhenFits MEMBER m_centreWhenFits NOTIFY changed)
    Q_PROPERTY(double leadingSpace READ leadingSpace NOTIFY metricsChanged)
    Q_PROPERTY(bool overflowing READ overflowing NOTIFY metricsChanged)
    Q_PROPERTY(double gap READ gap NOTIFY metricsChanged)
    Q_PROPERTY(double distance READ distance NOTIFY metricsChanged)
    Q_PROPERTY(int durationMs READ durationMs NOTIFY metricsChanged)
public:
    explicit MarqueeLayout(QObject* parent = nullptr);

    double contentWidth() const { return m_contentWidth; }
    void setContentWidth(double width);
    double boxWidth() const { return m_boxWidth; }
    void setBoxWidth(double width);
    double leadingSpace() const { return m_metrics.leadingSpace; }
    bool overflowing() const { return m_metrics.overflowing; }
    double gap() const { return m_metrics.gap; }
    double distance() const { return m_metrics.distance; }
    int durationMs() const { return m_metrics.durationMs; }

signals:
    void contentWidthChanged();
    void changed();
    void metricsChanged();

private:
    void update();

    double m_contentWidth = 0;
    double m_boxWidth = 0;
    double m_speed = 40;
    bool m_loop = true;
    bool m_centreWhenFits = true;
    MarqueeMetrics m_metrics;
};

} // namespace velorin
