#pragma once

#include "base/clock.h"
#include "model/xml_node.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace velorin {

// The preferences of a Plex account ("profile" element of the sign-in reply).
struct PlexUserProfile {
    bool autoSelectAudio = false;
    bool autoSelectSubtitle = false;
    QString defaultAudioLanguage;
    QString defaultSubtitleLanguage;
    bool defaultSubtitleAccessibility = false;
    bool defaultSubtitleForced = false;
    bool watchedIndicator = false;

    QJsonObject toJson() const;
};

// The account of a Plex sign-in, read from the attributes of the reply's root. Only `authToken`
// is used; the rest is carried for display. Never stored.
struct PlexUser {
    qint64 id = 1;
    QString authToken;
    QDateTime rememberExpiresAt;
    QDateTime joinedAt;
    bool anonymous = false;
    bool guest = false;
    QString country = QStringLiteral("CN");
    QString locale = QStringLiteral("zh");
    bool isProtected = false;  // "protected"
    bool restricted = false;
    std::optional<QString> email;
    bool emailOnlyAuth = false;
    bool mailingListActive = false;
    QString mailingListStatus;
    bool experimentalFeatures = false;
    std::optional<QString> friendlyName;
    QString thumb;
    QString title;
    QString username;
    QString uuid;
    bool twoFactorEnabled = false;
    bool hasPassword = false;
    bool home = false;
    bool homeAdmin = false;
    qint64 homeSize = 1;
    qint64 maxHomeSize = 15;
    std::optional<PlexUserProfile> profile;

    // The keys in field order; times as epoch milliseconds, the profile as its map or null.
    // The token is in it: the map is never logged.
    QJsonObject toJson() const;
};

PlexUserProfile parsePlexUserProfile(const XmlNode& element);
// The sign-in reply text. Throws ReadError for a text that is not XML or a non-decimal integer.
PlexUser parsePlexUser(const QByteArray& replyText, const Clock& clock = Clock::system());

} // namespace velorin
