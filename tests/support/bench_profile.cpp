/*
 * Prepares a private user profile on disk for a program under measurement. useProfileHome
 * redirects the folders through environment variables, and storeProfileServer then writes a server
 * configuration into the stores found there, so the redirect has to come first.
 */
#include "support/bench_profile.h"

#include "server/config/server_config.h"
#include "server/config/server_credentials.h"
#include "settings/preference_store.h"
#include "settings/secret_box.h"
#include "support/run_task.h"

#include <QDir>
#include <QJsonDocument>

namespace velorin::test {

void useProfileHome(const QString& home)
{
    for (const auto& [name, sub] : {std::pair("XDG_DATA_HOME", "data"), std::pair("XDG_CONFIG_HOME", "config"),
                                    std::pair("XDG_CACHE_HOME", "cache"), std::pair("XDG_STATE_HOME", "state")}) {
        // The folder is created before the variable names it, so "XDG_DATA_HOME" points at an
        // existing <home>/data.
        QDir(home).mkpath(QString::fromLatin1(sub));
        qputenv(name, QDir(home).filePath(QString::fromLatin1(sub)).toUtf8());
    }
    qputenv("HOME", home.toUtf8());
}

std::unique_ptr<MusicServiceConfig> storeProfileServer(const QString& baseUrl)
{
    // Both stores have to be open before the configuration is serialized, since the stored form
    // puts the password in the secret store rather than in the JSON.
    PreferenceStore::instance().open();
    runTask(SecretBox::instance().open());
    auto credentials = std::make_shared<ServerCredentials>();
    credentials->username = QStringLiteral("ann");
    credentials->password = QStringLiteral("bench-pass");
    auto server = ServerConfig::create(MusicServerType::subsonic, {HostInfo{baseUrl, true}}, {credentials},
                                       ServerConfigOptions{QStringLiteral("S1")});
    MusicServiceConfig::Identity identity{"bench-device", "Velorin", "0.1.0", "bench", "Linux", "bench"};
    auto config = std::make_unique<MusicServiceConfig>(identity, server->id(),
                                                       std::vector<std::shared_ptr<ServerConfig>>{server});
    PreferenceStore::instance().setText(QStringLiteral("music_server"),
                                        QString::fromUtf8(QJsonDocument(config->toJson(JsonForm::stored)).toJson(QJsonDocument::Compact)));
    // Closed again once the text is set; the returned configuration lives in memory and stays
    // usable.
    PreferenceStore::instance().close();
    return config;
}

} // namespace velorin::test
