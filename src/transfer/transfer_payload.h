#pragma once

#include "server/config/server_config.h"
#include "settings/custom_api_settings.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace velorin {

class MusicServiceManager;

// The payload: {"customApi": …} when asked, {"servers": [...]} with the chosen servers in the
// order of `servers`; secrets in plain form, for the encrypted channel only.
QByteArray buildTransferPayload(const std::optional<CustomApiSettings>& customApi,
                                const QList<std::shared_ptr<ServerConfig>>& servers, const QSet<QString>& selectedIds);

// What a decrypted payload holds; entries that are no objects or do not read are skipped.
struct ReceivedTransfer {
    QList<std::shared_ptr<ServerConfig>> servers;
    std::optional<CustomApiSettings> customApi;

    static ReceivedTransfer read(const QString& text);
};

// Adds the servers, in their order, each made current; the last one stays current. Then the
// settings that follow the current server's kind. Nothing for an empty list.
void restoreReceivedServers(MusicServiceManager& manager, const QList<std::shared_ptr<ServerConfig>>& servers);
void restoreCustomApi(const CustomApiSettings& settings);

} // namespace velorin
