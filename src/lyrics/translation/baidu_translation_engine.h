#pragma once

#include "lyrics/translation/lyric_translation_engine.h"

#include <QUrl>

#include <functional>

namespace velorin {

class HttpClient;

inline constexpr const char* kBaiduTranslateUrl = "https://fanyi-api.baidu.com/api/trans/vip/translate";

// The API's published signature: MD5 of app id, text, salt and app key, lower-case hexadecimal.
QString baiduSign(const QString& appId, const QString& text, const QString& salt, const QString& appKey);

// Baidu's general translation API, from "auto" into "en" or "zh".
class BaiduTranslationEngine final : public LyricTranslationEngine {
public:
    BaiduTranslationEngine(QString appId, QString appKey, QUrl endpoint = QUrl(QString::fromLatin1(kBaiduTranslateUrl)),
                           HttpClient* http = nullptr);
    // A failure is logged "百度翻译请求异常：…" and raised, so the line stays untranslated.
    QCoro::Task<TranslationResult> translate(QString text, TargetLanguage target) override;

    static QString languageCode(TargetLanguage target);
    // Tests fix the salt; the default draws six letters and digits.
    void setSaltSource(std::function<QString()> salt) { m_salt = std::move(salt); }

private:
    QString m_appId;
    QString m_appKey;
    QUrl m_endpoint;
    HttpClient* m_http;
    std::function<QString()> m_salt;
};

} // namespace velorin
