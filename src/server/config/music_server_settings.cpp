/*
 * Holds the one music server configuration of the process and ties it to the stored "music_server"
 * setting. Loading puts either the stored configuration or a new one into the holder, the legacy
 * upgrade may then add a server to it, and saving writes out whatever the holder has at that
 * moment. The load must therefore come before the upgrade or any save; until then the holder is
 * null and both do nothing.
 */
#include "server/config/music_server_settings.h"

#include "base/event_bus.h"
#include "base/logging.h"
#include "server/config/music_server_saved_event.h"
#include "server/config/server_config_list.h"
#include "settings/preference_store.h"
#include "settings/settings_store.h"

#include <QCoreApplication>
#include <QRandomGenerator>

namespace velorin {
namespace {

const QString kKey = QStringLiteral("music_server");

// A function-local static is created on first use, so the holder does not depend on the order in
// which globals are initialised.
std::shared_ptr<MusicServiceConfig>& holder()
{
    static std::shared_ptr<MusicServiceConfig> config;
    return config;
}

QString randomDeviceId()
{
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString out;
    for (int i = 0; i < 24; ++i)
        out += alphabet[int(QRandomGenerator::system()->bounded(alphabet.size()))];
    return out;
}

// For values the login cannot do without: a missing key or another JSON type throws.
// optionalLoginText turns the same cases into nullopt.
QString loginText(const QJsonObject& login, const QString& key)
{
    const QJsonValue v = login.value(key);
    if (!v.isString())
        throw ReadError("\"loginInfo\": \"" + key + "\" must be a text");
    return v.toString();
}

std::optional<QString> optionalLoginText(const QJsonObject& login, const QString& key)
{
    const QJsonValue v = login.value(key);
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

void loadMusicServer(const DeviceInfo& device)
{
    try {
        // Three outcomes: a stored configuration is used and the function returns; an absent one
        // falls through to the new configuration below; an unreadable one throws and gets there by
        // way of the catch.
        if (auto config = readJsonSetting<std::unique_ptr<MusicServiceConfig>>(kKey, &MusicServiceConfig::fromJson)) {
            setMusicServerConfig(std::move(*config));
            return;
        }
    } catch (const std::exception& e) {
        // The next save would overwrite the servers; keep what was stored for a later repair.
        PreferenceStore::instance().setText(QStringLiteral("music_server_unreadable"),
                                            PreferenceStore::instance().text(kKey).value_or(QString()));
        logError(QStringLiteral("读取配置 music_server 失败，已另存为 music_server_unreadable: ")
                 + QString::fromUtf8(e.what()));
    }
    // Nothing is stored here, so the new device id exists only in memory until something saves the
    // configuration.
    setMusicServerConfig(newMusicServiceConfig(device));
}

} // namespace

// Returns a shared owner, so a caller's configuration stays alive even if another one is set
// meanwhile.
std::shared_ptr<MusicServiceConfig> musicServerConfig()
{
    return holder();
}

void setMusicServerConfig(std::shared_ptr<MusicServiceConfig> config)
{
    // Drops the holder's share of the previous configuration. If it was the last one, the
    // destructor runs and detaches that configuration's servers.
    holder() = std::move(config);
}

void saveServerConfigs()
{
    const auto config = musicServerConfig();
    if (!config)
        return;
    logDebug(QStringLiteral("保存音乐服务器配置"));
    // Fired before the write, so a listener must take the state from musicServerConfig and not
    // from the stored text.
    appEventBus().fire(MusicServerSavedEvent{});
    storeJson(kKey, *config);
}

std::unique_ptr<MusicServiceConfig> newMusicServiceConfig(const DeviceInfo& device)
{
    // Identity is filled by position, with osVersion before deviceName; the pinyin form of the
    // device name goes into deviceName.
    return std::make_unique<MusicServiceConfig>(
        MusicServiceConfig::Identity{randomDeviceId(), QStringLiteral("Velorin"),
                                     QCoreApplication::applicationVersion(), device.name, device.osVersion,
                                     device.namePinyin},
        std::nullopt, std::vector<std::shared_ptr<ServerConfig>>{});
}

bool migrateLegacyServer(MusicServiceConfig& config, const LibrarySettings& legacy)
{
    // Missing, empty and whitespace-only texts all count as blank.
    const auto blank = [](const std::optional<QString>& t) { return !t || t->trimmed().isEmpty(); };
    if (blank(legacy.mainHost))
        return false;
    // False marks both legacy addresses as fixed; the main host comes first and the backup is
    // added only when it has text.
    QList<HostInfo> hosts{HostInfo{*legacy.mainHost, false}};
    if (!blank(legacy.bakHost))
        hosts << HostInfo{*legacy.bakHost, false};

    auto credentials = std::make_shared<ServerCredentials>();
    credentials->username = legacy.username.value_or(QString());
    credentials->password = legacy.password.value_or(QString());
    credentials->qcId = legacy.synoConnectId;
    const QJsonObject& login = legacy.loginInfo;
    // Without login data the server is still added, with only the name, password and QuickConnect
    // id.
    if (!login.isEmpty()) {
        switch (legacy.apiType) {
        case MusicServerType::audioStation:
            credentials->cookies = optionalLoginText(login, "cookies");
            credentials->audioStationToken = AudioStationToken{QString(), optionalLoginText(login, "deviceId")};
            break;
        case MusicServerType::emby:
        case MusicServerType::jellyfin:
            credentials->token = optionalLoginText(login, "Token");
            credentials->userId = optionalLoginText(login, "UserId");
            break;
        case MusicServerType::navidrome:
            // All three values are required. A missing one throws before addServer below, so the
            // configuration is left unchanged.
            credentials->navidromeToken = NavidromeToken{QString(),
                                                         false,
                                                         QString(),
                                                         loginText(login, "s"),
                                                         loginText(login, "t"),
                                                         QString(),
                                                         loginText(login, "u")};
            break;
        case MusicServerType::subsonic:
        case MusicServerType::plex:
            break;
        }
    }
    addServer(config, ServerConfig::create(legacy.apiType, hosts, {credentials}));
    // Saves the configuration in the holder, not the parameter, so the caller must pass the held
    // one for the new server to be stored.
    saveServerConfigs();
    return true;
}

SettingsLoadSteps musicServerLoadSteps()
{
    SettingsLoadSteps steps;
    steps.loadMusicServer = loadMusicServer;
    steps.migrateLegacyServer = [](const LibrarySettings& legacy) {
        // The local shared pointer keeps the configuration alive during the upgrade. If the load
        // step has not run, it is null and the answer is false.
        const auto config = musicServerConfig();
        return config && migrateLegacyServer(*config, legacy);
    };
    return steps;
}

} // namespace velorin
