/*
 * Turns the chosen settings into compact JSON for sending, and turns received JSON back into
 * objects that can be installed. Reading and restoring are separate steps: ReceivedTransfer::read
 * only returns what it could parse, and the caller hands the parts to the two restore functions.
 * Both directions depend on the same keys, "servers" and "customApi", so a renamed key must change
 * in the writer and the reader together.
 */
#include "transfer/transfer_payload.h"

#include "base/logging.h"
#include "server/config/server_config_list.h"
#include "server/music_service_manager.h"
#include "server/signin/sign_in.h"
#include "settings/global_settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velorin {

// Selected ids that match no server are ignored, and so are null servers. A key with nothing to
// carry is left out, so no API settings and no match give {}.
QByteArray buildTransferPayload(const std::optional<CustomApiSettings>& customApi,
                                const QList<std::shared_ptr<ServerConfig>>& servers, const QSet<QString>& selectedIds)
{
    QJsonObject payload;
    if (customApi)
        payload.insert(QStringLiteral("customApi"), customApi->toJson(JsonForm::memory));
    QJsonArray chosen;
    for (const auto& server : servers)
        if (server && selectedIds.contains(server->id()))
            chosen.append(server->toJson(JsonForm::memory));
    if (!chosen.isEmpty())
        payload.insert(QStringLiteral("servers"), chosen);
    return QJsonDocument(payload).toJson(QJsonDocument::Compact);
}

ReceivedTransfer ReceivedTransfer::read(const QString& text)
{
    // Text that is no JSON object returns this empty result, the same as a payload of {}. A
    // missing "servers" key reads as an empty array.
    ReceivedTransfer received;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return received;
    const QJsonObject object = doc.object();
    for (const QJsonValue& entry : object.value(QStringLiteral("servers")).toArray()) {
        if (!entry.isObject())
            continue;
        // The try is inside the loop so that a server that throws costs only itself; a null result
        // is dropped without a warning.
        try {
            if (auto server = serverConfigFromJson(entry.toObject()))
                received.servers.append(std::move(server));
        } catch (const std::exception& e) {
            logWarning(QStringLiteral("跳过无法读取的服务器：") + QString::fromUtf8(e.what()));
        }
    }
    const QJsonValue api = object.value(QStringLiteral("customApi"));
    if (api.isObject()) {
        // A throw here leaves customApi unset and keeps the servers read above.
        try {
            received.customApi = CustomApiSettings::fromJson(api.toObject());
        } catch (const std::exception&) {
        }
    }
    return received;
}

void restoreReceivedServers(MusicServiceManager& manager, const QList<std::shared_ptr<ServerConfig>>& servers)
{
    MusicServiceConfig* configuration = manager.configuration();
    if (servers.isEmpty() || !configuration)
        return;
    for (const auto& server : servers) {
        serviceFor(*server, manager.httpClient());
        addServer(*configuration, server, true);
    }
    // Runs once, after the loop: with servers A, B, C only C's type counts. last() needs a
    // non-empty list, which the early return ensures.
    adjustSettingsForNewServer(manager, servers.last()->serverType);
    logDebug(QStringLiteral("初始化完成"));
}

void restoreCustomApi(const CustomApiSettings& settings)
{
    // saveCustomApi takes no argument, so the new value must be in the instance before the call.
    GlobalSettings::instance().customApi = settings;
    GlobalSettings::instance().saveCustomApi();
    logInfo(QStringLiteral("自定义 API 配置已恢复"));
}

} // namespace velorin
