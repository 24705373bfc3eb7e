#pragma once

#include "model/enums.h"

#include <QObject>

namespace velorin {

// Whether the desktop is in dark or light mode, and a signal when it switches.
// Qt 6.5 and later report the colour scheme directly; 6.4 only has the palette, so there
// the window colour's lightness decides (light when no application runs yet).
class SystemBrightness : public QObject {
    Q_OBJECT
public:
    explicit SystemBrightness(QObject* parent = nullptr);

    Brightness current() const { return m_current; }

signals:
    void changed(velorin::Brightness brightness);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static Brightness query();
    void update();

    Brightness m_current = Brightness::light;
};

} // namespace velorin
