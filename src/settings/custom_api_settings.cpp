/*
 * Converts the record of the user's own lyric, cover and translation services to and from JSON,
 * and takes it out of a device-transfer payload. fromTransferPayload only finds the right object
 * and leaves the fields to fromJson, so both sources get the same defaults. songDetailPathRule
 * interprets its stored text on each call, and the text itself is saved unsplit.
 */
#include "settings/custom_api_settings.h"

#include <QJsonDocument>

namespace velorin {

CustomApiSettings CustomApiSettings::fromJson(const QJsonObject& j)
{
    using namespace jsonfield;
    CustomApiSettings s;
    s.authentication = optionalSecret(j, "authentication");
    s.preferServerApi = boolean(j, "preferServerApi", true);
    s.lyricUrl = optionalText(j, "lyricUrl");
    s.lyricConfirmUrl = optionalText(j, "lyricConfirmUrl");
    s.coverUrl = optionalText(j, "coverUrl");
    s.requestAlbumCover = boolean(j, "requestAlbumCover", true);
    s.requestArtistImage = boolean(j, "requestArtistImage", true);
    s.songDetailUrl = optionalText(j, "songDetailUrl");
    s.songDetailPathRegex = optionalText(j, "songDetailPathRegex");
    s.translationType = enumValue(j, "translationType", TranslationType::none);
    s.translationAppId = optionalText(j, "translationAppId");
    s.translationAppKey = optionalSecret(j, "translationAppKey");
    s.baiduTranslateUrl = optionalText(j, "baiduTranslateUrl");
    s.googleTranslateUrl = optionalText(j, "googleTranslateUrl");
    s.targetLanguage = enumValue(j, "targetLanguage", TargetLanguage::zhCn);
    return s;
}

QJsonObject CustomApiSettings::toJson(JsonForm form) const
{
    using namespace jsonfield;
    // The form reaches only the two secrets; the other fields are written alike in each form.
    QJsonObject json{
        {"authentication", secretValue(authentication, form)},
        {"preferServerApi", preferServerApi},
        {"lyricUrl", orNull(lyricUrl)},
        {"lyricConfirmUrl", orNull(lyricConfirmUrl)},
        {"coverUrl", orNull(coverUrl)},
        {"requestAlbumCover", requestAlbumCover},
        {"requestArtistImage", requestArtistImage},
        {"songDetailUrl", orNull(songDetailUrl)},
        {"songDetailPathRegex", orNull(songDetailPathRegex)},
        {"translationType", enumIndex(translationType)},
        {"translationAppId", orNull(translationAppId)},
        {"translationAppKey", secretValue(translationAppKey, form)},
        {"targetLanguage", enumIndex(targetLanguage)},
    };
    // Only written when set, so a stored record stays as it was for users who never change them.
    if (baiduTranslateUrl)
        json.insert(QStringLiteral("baiduTranslateUrl"), *baiduTranslateUrl);
    if (googleTranslateUrl)
        json.insert(QStringLiteral("googleTranslateUrl"), *googleTranslateUrl);
    return json;
}

std::optional<CustomApiSettings> CustomApiSettings::fromTransferPayload(const QString& payload)
{
    // Text that is not valid JSON gives a null document, which fails the object check like an
    // array does.
    const QJsonDocument doc = QJsonDocument::fromJson(payload.toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    // A missing key gives an undefined value, which is no object either.
    const QJsonValue entry = doc.object().value(QStringLiteral("customApi"));
    if (!entry.isObject())
        return std::nullopt;
    return fromJson(entry.toObject());
}

std::optional<CustomApiSettings::PathRule> CustomApiSettings::songDetailPathRule() const
{
    if (!songDetailPathRegex)
        return std::nullopt;
    const QString& text = *songDetailPathRegex;
    qsizetype split = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Testing i == 0 first keeps the look back inside the text. In "a\,b,c" the comma at 2 is
        // skipped and the one at 4 splits, giving "a,b" and "c".
        if (text[i] == u',' && (i == 0 || text[i - 1] != u'\\')) {
            split = i;
            break;
        }
    }
    // Only the pair of backslash and comma is changed, so other regex escapes such as "\d"
    // survive.
    const auto unescape = [](QString part) { return part.replace(QStringLiteral("\\,"), QStringLiteral(",")); };
    // Without a splitting comma the whole text is the pattern and the replacement is empty.
    if (split < 0)
        return PathRule{unescape(text), QString()};
    // Later commas stay in the replacement, escaped or not.
    return PathRule{unescape(text.left(split)), unescape(text.mid(split + 1))};
}

} // namespace velorin
