/*
 * Declares the translation engine that needs no credentials, only an endpoint and optionally a
 * client.
 */
#pragma once

#include "lyrics/translation/lyric_translation_engine.h"

#include <QUrl>

namespace velorin {

class HttpClient;

inline constexpr const char* kGoogleTranslateUrl = "https://translate.googleapis.com/translate_a/single";

// Google's public web translation endpoint, from "auto" into "en" or "zh-cn".
class GoogleTranslationEngine final : public LyricTranslationEngine {
public:
    explicit GoogleTranslationEngine(QUrl endpoint = QUrl(QString::fromLatin1(kGoogleTranslateUrl)),
                                     HttpClient* http = nullptr);
    QCoro::Task<TranslationResult> translate(QString text, TargetLanguage target) override;

    static QString languageCode(TargetLanguage target);

private:
    QUrl m_endpoint;
    // Not owned, so it must outlive the engine and its running requests; null makes each request
    // use the general client.
    HttpClient* m_http;
};

} // namespace velorin
