#pragma once

#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace velorin {

// "custom_content_settings": texts the user puts into the pages.
struct CustomContentSettings {
    std::optional<QString> lyricEndingTips;
    std::optional<QString> listEndingTips;
    std::optional<QStringList> hitokotoForList;  // quote categories, one "c" parameter each

    static CustomContentSettings fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

} // namespace velorin
