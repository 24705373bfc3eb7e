#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// The ticker of the program's own animated controls: one tick every 30 ms while active, each
// reporting the time since the first tick, instead of one per display frame.
class ThrottledTicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
public:
    static constexpr int stepMs = 30;

    explicit ThrottledTicker(QObject* parent = nullptr);

    bool active() const { return m_active; }
    void setActive(bool active);

signals:
    void activeChanged();
    void tick(qint64 elapsedMs);

private:
    void onFrame();

    bool m_active = false;
    QTimer m_next;
    QElapsedTimer m_start;
};

} // namespace velorin
