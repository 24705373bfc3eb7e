/*
 * Sends one text to the translation endpoint as a signed query and takes the translation out of
 * the JSON reply. Each call draws a salt, signs with it and awaits the client, so the engine keeps
 * no state between requests. Transport errors and replies without a translation leave through the
 * same catch block, which logs and raises them again.
 */
#include "lyrics/translation/baidu_translation_engine.h"

#include "base/exception_text.h"
#include "base/logging.h"
#include "base/md5_hex.h"
#include "base/secret_mask.h"
#include "server/auth/crypto_text.h"
#include "server/http/general_http_client.h"
#include "server/http/http_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace velorin {

QString baiduSign(const QString& appId, const QString& text, const QString& salt, const QString& appKey)
{
    // The order is part of the signature: app id "1", text "hi", salt "2" and key "k" hash
    // "1hi2k".
    return md5Hex(appId + text + salt + appKey);
}

BaiduTranslationEngine::BaiduTranslationEngine(QString appId, QString appKey, QUrl endpoint, HttpClient* http)
    : m_appId(std::move(appId)), m_appKey(std::move(appKey)), m_endpoint(std::move(endpoint)), m_http(http),
      m_salt([] { return randomAlnum(6); })
{
}

QString BaiduTranslationEngine::languageCode(TargetLanguage target)
{
    return target == TargetLanguage::enUs ? QStringLiteral("en") : QStringLiteral("zh");
}

QCoro::Task<TranslationResult> BaiduTranslationEngine::translate(QString text, TargetLanguage target)
{
    HttpClient& http = m_http ? *m_http : generalHttpClient();
    // Drawn once because the salt sent and the salt signed must be the same.
    const QString salt = m_salt();
    HttpRequestOptions options;
    options.url = m_endpoint;
    options.query = {
        {QStringLiteral("q"), text},
        {QStringLiteral("from"), QStringLiteral("auto")},
        {QStringLiteral("to"), languageCode(target)},
        {QStringLiteral("appid"), m_appId},
        {QStringLiteral("salt"), salt},
        {QStringLiteral("sign"), baiduSign(m_appId, text, salt, m_appKey)},
    };
    options.responseType = ResponseType::bytes;
    try {
        const HttpResponse response = co_await http.send(std::move(options));
        const QJsonObject reply = QJsonDocument::fromJson(response.body).object();
        const QJsonArray results = reply.value(QLatin1String("trans_result")).toArray();
        // Invalid JSON, a missing array or an empty one all end as an undefined value here, so the
        // one string check below covers them.
        const QJsonValue dst = results.at(0).toObject().value(QLatin1String("dst"));
        if (!dst.isString()) {
            // an error answer: {"error_code": "...", "error_msg": "..."}
            const QString code = reply.value(QLatin1String("error_code")).toVariant().toString();
            throw std::runtime_error(("no trans_result" + (code.isEmpty() ? QString() : " (" + code + ")")).toStdString());
        }
        co_return TranslationResult{dst.toString()};
    } catch (...) {
        logError(QStringLiteral("百度翻译请求异常：") + maskSecrets(exceptionText(std::current_exception())));
        // Raised again so that translateLrc leaves the line untranslated and uncached.
        throw;
    }
}

} // namespace velorin
