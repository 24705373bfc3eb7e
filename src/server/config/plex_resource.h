#pragma once

#include "settings/settings_fields.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace velorin {

// One way to reach a Plex resource. `url` is not stored: "http://" + address + ":" + port.
struct PlexConnection {
    QString protocol;
    QString address;
    int port = 0;
    QString uri;
    QString url;
    bool local = false;
    bool relay = false;
    bool ipv6 = false;

    static PlexConnection make(QString protocol, QString address, int port, QString uri, bool local, bool relay,
                               bool ipv6);
    static PlexConnection fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

// One server resource of a Plex account. `accessToken` is a secret.
struct PlexResource {
    QString accessToken;
    bool relay = false;
    bool owned = false;
    QString clientIdentifier;
    QString name;
    QString sourceTitle;
    QString provides;
    QDateTime createdAt;
    QString device;
    QString product;
    QString productVersion;
    QString platform;
    QString platformVersion;
    bool httpsRequired = false;
    QDateTime lastSeenAt;
    QString ownerId;
    bool home = false;
    bool presence = false;
    bool dnsRebindingProtection = false;
    bool natLoopbackSupported = false;
    bool publicAddressMatches = false;
    QList<PlexConnection> connections;

    static PlexResource fromJson(const QJsonObject& json);
    QJsonObject toJson(JsonForm form = JsonForm::memory) const;
};

} // namespace velorin
