/*
 * Backs a page that shows the log level, the way to the log, and the audio outputs. The level
 * lives in the optional debugMode setting and is saved as soon as it is chosen, while the device
 * list is read from the current song model on each call and a chosen device goes to the active
 * player. The model's changed signal is relayed, so both level and device bindings are read again
 * when it fires.
 */
#include "developer_controller.h"

#include "app/models/current_song_model.h"
#include "app/router/app_router.h"
#include "app/shell/shell_context.h"
#include "components/toast/toasts.h"
#include "pages/player_bar/active_player.h"
#include "pages/settings/settings_texts.h"
#include "player/player_backend.h"
#include "player/player_service.h"
#include "settings/global_settings.h"

namespace velorin {

DeveloperController::DeveloperController(QObject* parent)
    : DeveloperController(ShellContext::instance().models().currentSong(), parent)
{
}

DeveloperController::DeveloperController(CurrentSongModel& song, QObject* parent) : QObject(parent), m_song(song)
{
    connect(&m_song, &CurrentSongModel::changed, this, &DeveloperController::changed);
}

QVariantMap DeveloperController::texts()
{
    return settingsTexts({
        {"title", "Developer", "开发者"},
        {"logLevel", "Log Level", "日志级别"},
        {"log", "Log", "日志"},
        {"device", "Audio Output Device", "音频输出设备"},
    });
}

QString DeveloperController::levelText() const
{
    // An unset debugMode reads as INFO, the same as a stored false.
    return GlobalSettings::instance().other.debugMode.value_or(false) ? QStringLiteral("DEBUG") : QStringLiteral("INFO");
}

QVariantList DeveloperController::levelOptions() const
{
    const bool debug = GlobalSettings::instance().other.debugMode.value_or(false);
    return {QVariantMap{{QStringLiteral("label"), QStringLiteral("INFO")}, {QStringLiteral("value"), false}, {QStringLiteral("current"), !debug}},
            QVariantMap{{QStringLiteral("label"), QStringLiteral("DEBUG")}, {QStringLiteral("value"), true}, {QStringLiteral("current"), debug}}};
}

QVariantList DeveloperController::devices() const
{
    QVariantList rows;
    // When the model has no list, an empty one stands in and no rows result.
    const QList<AudioDevice> devices = m_song.outputDevices().value_or(QList<AudioDevice>());
    for (qsizetype i = 0; i < devices.size(); ++i) {
        const AudioDevice& device = devices[i];
        // A device without a description is shown by its name. The index is the position in this
        // list, which chooseDevice() uses to look the device up again.
        rows << QVariantMap{{QStringLiteral("name"), device.description.isEmpty() ? device.name : device.description},
                            {QStringLiteral("index"), int(i)},
                            {QStringLiteral("current"), m_song.outputDevice() == device}};
    }
    return rows;
}

void DeveloperController::chooseLevel(bool debug)
{
    GlobalSettings& settings = GlobalSettings::instance();
    // Assigning either value leaves the optional filled, so choosing INFO does not end developer
    // mode.
    settings.other.debugMode = debug;
    settings.saveOtherSettings();
    emit changed();
    showSuccessToast(settingsText("Saved successfully, effective on next launch", "保存成功，重启应用后生效"));
}

void DeveloperController::openLog() { AppRouter::instance().pushNamed(QStringLiteral("logViewer")); }

void DeveloperController::chooseDevice(int index)
{
    const QList<AudioDevice> devices = m_song.outputDevices().value_or(QList<AudioDevice>());
    // The list was fetched anew, so an index from an earlier devices() call is checked against the
    // present size.
    if (index < 0 || index >= devices.size())
        return;
    PlayerService& player = PlayerService::instance();
    // a DLNA renderer has no local outputs to switch
    if (player.currentPlayerType() != PlayerType::local)
        return;
    // With no active player the choice is dropped without a message.
    if (PlayerBackend* active = activePlayerOrNone(player))
        active->setAudioDevice(devices[index]);
}

} // namespace velorin
