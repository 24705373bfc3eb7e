/*
 * Builds the output device list for the view from the player's merged devices. Each device event
 * rebuilds the whole list in refresh, which keeps the merged order and signals only when the
 * result differs from the last one.
 */
#include "pages/player_bar/output_device_menu.h"

#include "model/app_localizations.h"
#include "player/player_service.h"

#include <QVariantMap>

namespace velorin {

OutputDeviceMenuState::OutputDeviceMenuState(QObject* parent) : OutputDeviceMenuState(PlayerService::instance(), parent) {}

OutputDeviceMenuState::OutputDeviceMenuState(PlayerService& player, QObject* parent) : QObject(parent), m_player(player)
{
    connect(&player, &PlayerService::playableDevicesChanged, this, [this] { refresh(); });
    // Fills the list at once, since the signal reports only later changes.
    refresh();
}

QString OutputDeviceMenuState::title()
{
    return appLocalizations().pick(QStringLiteral("Output Device"), QStringLiteral("输出设备"));
}

void OutputDeviceMenuState::refresh()
{
    const QList<OutputDevice> merged = m_player.mergedPlayableDevices();
    QVariantList out;
    bool renderers = false;
    // Playback stays on this computer: it is the current output.
    for (const OutputDevice& d : merged) {
        QVariantMap entry;
        const bool dlna = d.type == PlayerType::dlna;
        renderers = renderers || dlna;
        entry.insert(QStringLiteral("id"), d.id);
        entry.insert(QStringLiteral("name"), d.name);
        entry.insert(QStringLiteral("kind"), dlna ? QStringLiteral("dlna") : QStringLiteral("local"));
        // Compared by type and not by id, so each entry of the current local type is marked; a
        // renderer is not, even when its type is the current one.
        entry.insert(QStringLiteral("current"), d.type == m_player.currentPlayerType() && !dlna);
        // a renderer is shown, but cannot be chosen: it says so rather than taking a click in silence
        entry.insert(QStringLiteral("selectable"), !dlna);
        entry.insert(QStringLiteral("stateText"),
                     dlna ? appLocalizations().pick(QStringLiteral("DLNA renderer · playback stays on this computer"),
                                                    QStringLiteral("DLNA 设备 · 播放保留在本机"))
                          : QString());
        out << entry;
    }
    // Compares the entries by value, so a device event that changes nothing shown does not make
    // the view rebuild its menu.
    if (out == m_devices && renderers == m_hasRenderers)
        return;
    m_devices = out;
    m_hasRenderers = renderers;
    emit devicesChanged();
}

} // namespace velorin
