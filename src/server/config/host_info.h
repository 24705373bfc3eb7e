#pragma once

#include <QJsonObject>
#include <QString>

namespace velorin {

// One base URL of a server. `canModify` is false for addresses from QuickConnect, from the
// legacy upgrade or from a plain-text host entry. Equal when the urls are equal.
struct HostInfo {
    QString url;
    bool canModify = true;

    static HostInfo fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    friend bool operator==(const HostInfo& a, const HostInfo& b) { return a.url == b.url; }
};

} // namespace velorin
