#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "pages/server_setup/tv_mode_switch.h"

namespace velorin {

// The TV shell's settings tab: the settings home's own body, and after it the one entry the
// TV layout adds, the switch back to the desktop layout.
class TvSettingsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString layoutTitle READ layoutTitle CONSTANT)
    Q_PROPERTY(QString layoutSection READ layoutSection CONSTANT)
    // What the layout entry flips; without one that entry does nothing.
    Q_PROPERTY(TvModeSwitch* layoutSwitch READ layoutSwitch WRITE setLayoutSwitch NOTIFY changed)

public:
    using QObject::QObject;

    static QString layoutTitle();
    static QString layoutSection();
    TvModeSwitch* layoutSwitch() const;
    void setLayoutSwitch(TvModeSwitch* layoutSwitch);

    // The layout entry: leaves the TV layout and builds "/" again in the desktop one.
    Q_INVOKABLE void switchLayout();

signals:
    void changed();

private:
    QPointer<TvModeSwitch> m_layoutSwitch;
};

} // namespace velorin
