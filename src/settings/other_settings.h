#pragma once

#include <QJsonObject>

#include <optional>

namespace velorin {

// "other": the debug switch; the logging set-up reads it before the settings load.
struct OtherSettings {
    std::optional<bool> debugMode;

    static OtherSettings fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

} // namespace velorin
