#pragma once

#include <QJsonObject>

namespace velorin {

// "display_settings": read at start-up; nothing changes or saves it.
struct DisplaySettings {
    bool autoWakeScreen = true;

    static DisplaySettings fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

// "permission_settings": read at start-up and dropped; nothing uses or writes it.
struct PermissionSettings {
    bool localNetwork = false;

    static PermissionSettings fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

} // namespace velorin
