/*
 * Asks the web endpoint for one text and joins the translated parts of its nested array reply. The
 * target language only selects a query value, and the source is left to detection. Nothing is
 * caught here, so client errors and the malformed reply error both reach the caller.
 */
#include "lyrics/translation/google_translation_engine.h"

#include "server/http/general_http_client.h"
#include "server/http/http_client.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <stdexcept>

namespace velorin {

GoogleTranslationEngine::GoogleTranslationEngine(QUrl endpoint, HttpClient* http)
    : m_endpoint(std::move(endpoint)), m_http(http)
{
}

QString GoogleTranslationEngine::languageCode(TargetLanguage target)
{
    return target == TargetLanguage::enUs ? QStringLiteral("en") : QStringLiteral("zh-cn");
}

QCoro::Task<TranslationResult> GoogleTranslationEngine::translate(QString text, TargetLanguage target)
{
    HttpClient& http = m_http ? *m_http : generalHttpClient();
    HttpRequestOptions options;
    options.url = m_endpoint;
    options.query = {
        {QStringLiteral("client"), QStringLiteral("gtx")},
        {QStringLiteral("sl"), QStringLiteral("auto")},
        {QStringLiteral("tl"), languageCode(target)},
        {QStringLiteral("dt"), QStringLiteral("t")},
        {QStringLiteral("q"), text},
    };
    options.responseType = ResponseType::bytes;
    const HttpResponse response = co_await http.send(std::move(options));
    // [[["translated part", "source part", ...], ...], ...]
    const QJsonDocument doc = QJsonDocument::fromJson(response.body);
    // An unparsable body gives a document that is no array, so it raises here too.
    if (!doc.isArray() || !doc.array().at(0).isArray())
        throw std::runtime_error("unexpected translation reply");
    QString translated;
    for (const QJsonValue& part : doc.array().at(0).toArray()) {
        const QJsonValue piece = part.toArray().at(0);
        // Parts without a translated string are skipped; [["你好，", "Hello, "], ["世界", "world"]]
        // gives "你好，世界". With no string at all the result is empty, which translateLrc treats as
        // no translation.
        if (piece.isString())
            translated += piece.toString();
    }
    co_return TranslationResult{translated};
}

} // namespace velorin
