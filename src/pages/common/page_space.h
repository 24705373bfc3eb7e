#pragma once

#include "base/event_bus.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// The room every scrolling page leaves below its last item so the player bar never covers it,
// for QML: listBottomSpace over this window (a desktop window has no bottom inset) and the
// theme's stored controller offset, followed when the settings change.
class PageSpace : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double listBottomSpace READ listBottomSpace NOTIFY changed)
public:
    explicit PageSpace(QObject* parent = nullptr);

    double listBottomSpace() const;

signals:
    void changed();

private:
    Subscription m_settings;
};

} // namespace velorin
