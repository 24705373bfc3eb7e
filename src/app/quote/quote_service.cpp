/*
 * Fetches one short quote over HTTP and turns a failed request or an unusable answer into an empty
 * optional, so a caller only checks whether a text came. The requested keys are filtered against a
 * fixed list and become a query string, and the JSON answer is read for a single text field.
 */
#include "app/quote/quote_service.h"

#include "app/maker/maker_addresses.h"
#include "server/http/general_http_client.h"
#include "server/http/http_client.h"

#include <QJsonObject>
#include <QUrlQuery>

namespace velorin {

const QStringList& quoteCategoryKeys()
{
    static const QStringList keys{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                                  QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("g"), QStringLiteral("h"),
                                  QStringLiteral("i"), QStringLiteral("j"), QStringLiteral("k"), QStringLiteral("l")};
    return keys;
}

QCoro::Task<std::optional<QString>> fetchQuote(HttpClient& client, QStringList categories)
{
    QStringList known;
    for (const QString& key : categories)
        if (quoteCategoryKeys().contains(key))
            known << key;
    try {
        QUrl url(makerAddresses().quoteService);
        if (!url.isValid())
            co_return std::nullopt;
        // The joiner carries the parameter name: with b, z and a requested, z is dropped and the
        // query becomes c=b&c=a.
        url.setQuery(QStringLiteral("c=") + known.join(QStringLiteral("&c=")));
        HttpRequestOptions options;
        options.query = {{QStringLiteral("encode"), QStringLiteral("json")},
                         {QStringLiteral("charset"), QStringLiteral("utf-8")},
                         {QStringLiteral("max_length"), QStringLiteral("15")}};
        options.maxBodyBytes = 64 * 1024;
        const HttpResponse response = co_await client.get(url, options);
        // JSON that is not an object gives an undefined value here, which ends at the string check
        // below.
        const QJsonValue quote = response.json().toObject().value(QLatin1String("hitokoto"));
        if (!quote.isString())
            co_return std::nullopt;
        co_return quote.toString();
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace velorin
