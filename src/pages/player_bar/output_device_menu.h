#pragma once

#include "player/player_event.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velorin {

class PlayerService;

// The player bar's output menu: the merged output devices of the back-ends, re-read on every
// device event. This computer comes first; renderers found on the LAN follow it.
class OutputDeviceMenuState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Each entry: {id, name, kind ("local" or "dlna"), current (bool), selectable (bool: playback
    // stays on this computer, a renderer cannot be chosen), stateText}
    Q_PROPERTY(QVariantList devices READ devices NOTIFY devicesChanged)
    // Whether a renderer is known, so the menu is worth showing.
    Q_PROPERTY(bool hasRenderers READ hasRenderers NOTIFY devicesChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
public:
    explicit OutputDeviceMenuState(QObject* parent = nullptr);
    OutputDeviceMenuState(PlayerService& player, QObject* parent);

    QVariantList devices() const { return m_devices; }
    bool hasRenderers() const { return m_hasRenderers; }
    static QString title();

    void refresh();

signals:
    void devicesChanged();

private:
    PlayerService& m_player;
    QVariantList m_devices;
    bool m_hasRenderers = false;
};

} // namespace velorin
