/*
 * Fills GlobalSettings from the preference store and brings old data to settings version 1.
 * loadSettings first opens the SecretBox, since records may hold protected fields, then runs the
 * server step, then loads one key after another. loadRecord catches errors per key, so one bad
 * record costs just its own settings. The upgrade comes after the loading because it needs the
 * library record and the stored version in memory.
 */
#include "settings/load_settings.h"

#include "base/logging.h"
#include "model/pinyin.h"
#include "settings/global_settings.h"
#include "settings/secret_box.h"
#include "settings/settings_store.h"

#include <QSysInfo>

namespace velorin {
namespace {

void logUnreadable(const QString& key, const std::exception& e)
{
    logError(QStringLiteral("读取配置 %1 失败，使用默认值: %2").arg(key, QString::fromUtf8(e.what())));
}

// The stored record, or `defaults` when the key is absent or cannot be read.
template <class Record>
Record loadRecord(const QString& key, Record defaults = Record())
{
    try {
        if (auto record = readJsonSetting<Record>(key, &Record::fromJson))
            return std::move(*record);
    } catch (const std::exception& e) {
        logUnreadable(key, e);
    }
    return defaults;
}

std::optional<QJsonObject> loadLastPlaylist()
{
    try {
        return readJsonObjectSetting(QStringLiteral("last_playlist"));
    } catch (const std::exception& e) {
        logUnreadable(QStringLiteral("last_playlist"), e);
        // None means the same as no saved queue, so a damaged one does not stop the load.
        return std::nullopt;
    }
}

bool isBlank(const std::optional<QString>& text)
{
    return !text || text->trimmed().isEmpty();
}

void upgradeFromVersion0(GlobalSettings& g, const SettingsLoadSteps& steps)
{
    if (g.settingsVersion >= 1)
        return;
    logDebug(QStringLiteral("升级配置文件版本 0 -> 1"));
    // Written before the migration, so the step never runs twice.
    g.settingsVersion = 1;
    writeSettingsVersion(1);
    const LibrarySettings& legacy = g.library.value();
    if (isBlank(legacy.mainHost))
        return;
    if (!steps.migrateLegacyServer) {
        logWarning(QStringLiteral("未配置服务器迁移步骤，旧版服务器配置未迁移"));
        return;
    }
    try {
        // False and an exception both leave the credentials in the legacy record: they are cleared
        // only once the step has answered that the server was moved.
        if (!steps.migrateLegacyServer(legacy))
            return;
    } catch (const std::exception& e) {
        logUnreadable(QStringLiteral("library_settings"), e);
        return;
    }
    // The server configuration holds the credentials now; the legacy record keeps none.
    LibrarySettings& record = g.library.value();
    // mainHost and username stay; only the password and loginInfo are emptied.
    record.password.reset();
    record.loginInfo = QJsonObject();
    g.saveLibrarySettings();
}

} // namespace

DeviceInfo currentDeviceInfo()
{
    DeviceInfo info;
    info.name = QSysInfo::machineHostName();
    info.namePinyin = fullPinyin(info.name);
    info.osVersion = QSysInfo::prettyProductName();
    return info;
}

// The steps are taken by value: the coroutine may suspend at the co_await, and a caller's object
// behind a reference could be gone when it resumes.
QCoro::Task<> loadSettings(SettingsLoadSteps steps)
{
    if (!SecretBox::instance().isOpen())
        co_await SecretBox::instance().open();

    GlobalSettings& g = GlobalSettings::instance();
    const DeviceInfo device = currentDeviceInfo();
    // The configuration must exist before upgradeFromVersion0 can move a legacy server into it.
    if (steps.loadMusicServer)
        steps.loadMusicServer(device);
    g.transform = loadRecord<TransformSettings>(QStringLiteral("transform_settings"));
    // transform was assigned directly, without saveTransformSettings, so the network state has to
    // be told here.
    g.applyOfflineMode();
    g.playMode = loadRecord<PlayModeSettings>(QStringLiteral("play_mode_settings"));
    g.sortType = loadRecord<SortTypeSettings>(QStringLiteral("sort_type_settings"));
    // The record is newly made, so set emits changed on each load; listeners may run while the
    // records below still hold their old values.
    g.library.set(std::make_shared<LibrarySettings>(loadRecord<LibrarySettings>(QStringLiteral("library_settings"))));
    g.lastPlaylist = loadLastPlaylist();
    g.player = loadRecord<PlayerSettings>(QStringLiteral("player_settings"));
    g.gesture = loadRecord<GestureSettings>(QStringLiteral("gesture_settings"));
    g.customApi = loadRecord<CustomApiSettings>(QStringLiteral("custom_api"));
    g.customContent = loadRecord<CustomContentSettings>(QStringLiteral("custom_content_settings"));
    g.theme = loadRecord<ThemeSettings>(QStringLiteral("theme_settings"));
    g.dataFetch = loadRecord<DataFetchSettings>(QStringLiteral("data_fetch_settings"));
    g.replayGain = loadRecord<ReplayGainSettings>(QStringLiteral("replay_gain_settings"));
    loadRecord<PermissionSettings>(QStringLiteral("permission_settings"));
    g.display = loadRecord<DisplaySettings>(QStringLiteral("display_settings"));
    g.windowFrame = loadRecord<WindowFrameSettings>(QStringLiteral("window_frame_settings"));
    g.personalization = loadRecord<PersonalizationSettings>(QStringLiteral("personalization"));
    g.lyrics = loadRecord<LyricsSettings>(QStringLiteral("lyrics"));
    g.other = loadRecord<OtherSettings>(QStringLiteral("other"));
    g.settingsVersion = readSettingsVersion();
    upgradeFromVersion0(g, steps);
    // Set last, so a load cut short by an exception does not set it.
    g.loaded = true;
}

} // namespace velorin
