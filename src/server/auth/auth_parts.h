#pragma once

#include "server/http/http_headers.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <optional>

namespace velorin {

// The pieces every server request is built from, as pure functions over plain values.
// Kind dispatch over stored credentials is in request_auth.h.

using FieldList = QList<QPair<QString, QVariant>>;        // a login body, keys in order

inline constexpr auto kSubsonicApiVersion = "1.15.0";

// This program as a client, taken from the service configuration.
struct ClientIdentity {
    QString deviceId;
    QString clientName;
    QString clientVersion;
    QString device;      // the computer's name
    QString deviceName;  // the computer's name in pinyin
};

// "enc:" followed by the password's UTF-8 bytes, two lower-case hex digits each.
QString legacyPasswordHex(const QString& password);

// u, v, c, then a fresh 6-character salt s and t = md5(password + s); or p = enc:<hex> when legacy.
QueryItems subsonicAuthQuery(const QString& username, const QString& password, const QString& clientName,
                             bool legacyAuth);

// The Subsonic-API query of a Navidrome server, from its stored login answer.
struct NavidromeQueryAuth {
    QString username;
    QString subsonicToken;
    QString subsonicSalt;
};
QueryItems navidromeAuthQuery(const std::optional<NavidromeQueryAuth>& token, const QString& clientName);

// "x-nd-authorization" and "x-nd-client-unique-id", or nothing without a token.
HeaderList navidromeHeaders(const std::optional<QString>& bearerToken, const QString& clientUniqueId);

// MediaBrowser Client="…", Device="…", DeviceId="…", Version="…"[, Token="…"]
QString mediaBrowserAuthorization(const ClientIdentity& client, const std::optional<QString>& token);
// That value under "authorization" (Jellyfin), or under "X-Emby-Authorization", the header
// Emby's API defines for it.
HeaderList mediaBrowserHeaders(const ClientIdentity& client, const std::optional<QString>& token, bool emby = false);

// The stored cookies, with "did=<did>; " in front when a did is known and the cookies lack one.
QString audioStationCookie(const std::optional<QString>& cookies, const std::optional<QString>& did);
HeaderList audioStationHeaders(const std::optional<QString>& cookies, const std::optional<QString>& did);

// The seven X-Plex- identity headers, and X-Plex-Token when a token exists.
HeaderList plexHeaders(const ClientIdentity& client, const std::optional<QString>& token);

// Login bodies, keys in sending order.
FieldList subsonicLoginBody(const QString& username, const QString& password);
FieldList mediaBrowserLoginBody(const QString& username, const QString& password);
struct AudioStationLogin {
    QString username;
    QString password;
    std::optional<QString> token;    // sent in place of the password when present
    QString deviceName;
    std::optional<QString> otpCode;
    std::optional<QString> deviceId; // the did the server handed out earlier
};
FieldList audioStationLoginBody(const AudioStationLogin& login);
FieldList plexLoginBody(const QString& username, const QString& password, const std::optional<QString>& otpCode);

} // namespace velorin
