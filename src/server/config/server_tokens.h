#pragma once

#include "settings/settings_fields.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace velorin {

// The Audio Station session; both values are secrets.
struct AudioStationToken {
    QString sid;
    std::optional<QString> did;  // the device id the server handed out

    static AudioStationToken fromJson(const QJsonObject& json);
    QJsonObject toJson(JsonForm form = JsonForm::memory) const;
};

// The answer of the Navidrome native sign-in; salt, Subsonic token and bearer token are secrets.
struct NavidromeToken {
    QString id;
    bool isAdmin = false;
    QString name;
    QString subsonicSalt;
    QString subsonicToken;
    QString token;
    QString username;

    static NavidromeToken fromJson(const QJsonObject& json);
    QJsonObject toJson(JsonForm form = JsonForm::memory) const;
};

} // namespace velorin
