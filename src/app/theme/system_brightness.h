#pragma once

#include "model/enums.h"

#include <QDBusConnection>
#include <QObject>

namespace velorin {

class DesktopColorPreference;

// Whether the desktop is in dark or light mode, and a signal when it switches.
// Qt 6.5 and later report the colour scheme directly. Qt 6.4 does not, so there the settings
// portal's preference decides, and without one the window colour's lightness (light when no
// application runs yet).
class SystemBrightness : public QObject {
    Q_OBJECT
public:
    explicit SystemBrightness(const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    Brightness current() const { return m_current; }

signals:
    void changed(velorin::Brightness brightness);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Brightness query() const;
    void update();

    DesktopColorPreference* m_desktop = nullptr;
    Brightness m_current = Brightness::light;
};

} // namespace velorin
