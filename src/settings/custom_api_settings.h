#pragma once

#include "model/enums.h"
#include "settings/settings_fields.h"

#include <QJsonObject>

#include <optional>

namespace velorin {

// "custom_api": the user's lyric and cover API and the lyric translation service.
// "authentication" and "translationAppKey" are secrets: protected in the stored form.
struct CustomApiSettings {
    std::optional<QString> authentication;  // the "Authorization" header value
    bool preferServerApi = true;
    std::optional<QString> lyricUrl;
    std::optional<QString> lyricConfirmUrl;
    std::optional<QString> coverUrl;
    bool requestAlbumCover = true;
    bool requestArtistImage = true;
    std::optional<QString> songDetailUrl;
    std::optional<QString> songDetailPathRegex;  // "pattern,replacement"
    TranslationType translationType = TranslationType::none;
    std::optional<QString> translationAppId;
    std::optional<QString> translationAppKey;
    // The translation services' addresses; absent: the services' public ones.
    std::optional<QString> baiduTranslateUrl;
    std::optional<QString> googleTranslateUrl;
    // The record defaults say enUs; a stored object without the key reads as zhCn.
    TargetLanguage targetLanguage = TargetLanguage::enUs;

    static CustomApiSettings fromJson(const QJsonObject& json);
    QJsonObject toJson(JsonForm form = JsonForm::memory) const;

    // The record inside a device-transfer payload: present only when the payload is a JSON
    // object whose "customApi" entry is an object.
    static std::optional<CustomApiSettings> fromTransferPayload(const QString& payload);

    struct PathRule {
        QString pattern;
        QString replacement;
    };
    // "songDetailPathRegex" split at its first comma without a backslash before it;
    // "\," stands for a comma in both parts. None when the text is absent.
    std::optional<PathRule> songDetailPathRule() const;
};

} // namespace velorin
