#pragma once

#include <QObject>

namespace velorin {

// The window's shape: landscape when wider than high; "large" when the short side has room
// (height above 540 in landscape, width above 600 in portrait).
class LayoutModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool landscape READ landscape NOTIFY changed)
    Q_PROPERTY(bool isLargeScreen READ isLargeScreen NOTIFY changed)
public:
    using QObject::QObject;

    bool landscape() const { return m_landscape; }
    bool isLargeScreen() const { return m_largeScreen; }
    // Called after every frame; notifies only when a value changed.
    Q_INVOKABLE void update(double width, double height);

signals:
    void changed();

private:
    bool m_landscape = false;
    bool m_largeScreen = false;
};

} // namespace velorin
