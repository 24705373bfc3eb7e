#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace velorin {

// The maker's latest-version file.
struct UpdateInfo {
    QString version;
    int build = 0;
    QStringList list;    // Chinese change notes
    QStringList enList;  // English change notes

    // A missing or mistyped field makes the whole record unreadable.
    static std::optional<UpdateInfo> fromJson(const QJsonObject& json);
};

} // namespace velorin
