/*
 * Replaces credentials in URLs, header lists and free text with a fixed mask, leaving the rest
 * readable. URLs and headers are taken apart and each key or name is looked up in the lists below,
 * while free text goes through regular expressions that spell out their own names, so a new list
 * entry alone does not reach free text. The two ways meet in maskUrl, which hands a nested URL
 * inside a query value to maskSecrets.
 */
#include "base/secret_mask.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace velorin {
namespace {

const QStringList& secretQueryKeys()
{
    static const QStringList keys{QStringLiteral("p"), QStringLiteral("t"), QStringLiteral("s"),
                                  QStringLiteral("_sid"), QStringLiteral("X-Plex-Token"), QStringLiteral("api_key"),
                                  // the Audio Station sign-in form and session
                                  QStringLiteral("passwd"), QStringLiteral("otp_code"), QStringLiteral("device_id"),
                                  QStringLiteral("sid"), QStringLiteral("did"),
                                  // the translation request's signature
                                  QStringLiteral("sign")};
    return keys;
}

const QList<QByteArray>& secretHeaders()
{
    static const QList<QByteArray> names{"authorization", "x-emby-authorization", "x-nd-authorization", "x-plex-token",
                                         "cookie", "set-cookie"};
    return names;
}

bool isProxyHost(const QString& host)
{
    // QUrl::host() gives an IPv6 address without its brackets, so ::1 is compared bare here, while
    // the text pattern below expects [::1].
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1");
}

// The local proxy's URLs carry its 128-bit token as their first path segment.
const QRegularExpression& proxyTokenInText()
{
    static const QRegularExpression re(
        QStringLiteral("((?:https?:)?//(?:127\\.0\\.0\\.1|localhost|\\[::1\\])(?::\\d+)?/)[0-9a-fA-F]{32}(?=[/?#\\s\"')]|$)"));
    return re;
}

} // namespace

bool isSecretQueryKey(const QString& key)
{
    // Query keys are case-sensitive on the wire; Plex's token is also sent in lower case by some clients.
    return secretQueryKeys().contains(key) || key.compare(QLatin1String("x-plex-token"), Qt::CaseInsensitive) == 0;
}

bool isSecretHeader(const QByteArray& name)
{
    // The list is in lower case, so the name is trimmed and lowered first: " Cookie " matches
    // cookie.
    return secretHeaders().contains(name.trimmed().toLower());
}

QString maskUrl(const QUrl& input)
{
    QUrl url = input;
    if (!url.password().isEmpty())
        url.setPassword(QString::fromLatin1(kMaskedValue));
    if (isProxyHost(url.host())) {
        const QString path = url.path(QUrl::FullyEncoded);
        static const QRegularExpression token(QStringLiteral("^/[0-9a-fA-F]{32}(?=/|$)"));
        if (path.contains(token))
            url.setPath(QString(path).replace(token, QStringLiteral("/***")), QUrl::StrictMode);
    }
    if (url.hasQuery()) {
        // Work on the encoded query so unrelated values keep their exact encoding.
        const QString query = url.query(QUrl::FullyEncoded);
        QStringList parts = query.split(QLatin1Char('&'));
        for (QString& part : parts) {
            const qsizetype eq = part.indexOf(QLatin1Char('='));
            const QString key = QUrl::fromPercentEncoding((eq < 0 ? part : part.left(eq)).toUtf8());
            // A part without "=" has no value to hide and stays as it came.
            if (isSecretQueryKey(key) && eq >= 0)
                part = part.left(eq + 1) + QString::fromLatin1(kMaskedValue);
            else if (eq >= 0) {
                // A nested URL in a value (Plex's transcoder "url=") can carry its own token.
                const QString value = QUrl::fromPercentEncoding(part.mid(eq + 1).toUtf8());
                // Re-encoding happens only when masking changed something, because decoding and
                // encoding again could alter the escapes of an unrelated value.
                if (value.contains(QLatin1Char('?')) && value != maskSecrets(value))
                    part = part.left(eq + 1) + QString::fromUtf8(QUrl::toPercentEncoding(maskSecrets(value)));
            }
        }
        url.setQuery(parts.join(QLatin1Char('&')), QUrl::StrictMode);
    }
    return url.toString(QUrl::FullyEncoded);
}

QString maskUrl(const QString& url)
{
    return maskUrl(QUrl(url));
}

QByteArray maskHeaderValue(const QByteArray& name, const QByteArray& value)
{
    return isSecretHeader(name) ? QByteArray(kMaskedValue) : value;
}

QList<QPair<QByteArray, QByteArray>> maskHeaders(const QList<QPair<QByteArray, QByteArray>>& headers)
{
    QList<QPair<QByteArray, QByteArray>> out;
    out.reserve(headers.size());
    for (const auto& [name, value] : headers)
        out.append({name, maskHeaderValue(name, value)});
    return out;
}

QString maskSecrets(const QString& text)
{
    // The key must follow a separator or start the text, so t=5 is masked but start=5 is not. The
    // value stops before "&", which leaves that "&" to open the next match: ?p=1&t=2 becomes
    // ?p=***&t=***.
    static const QRegularExpression pair(
        QStringLiteral("(^|[?&;\\s\"'(,])(p|t|s|_sid|X-Plex-Token|x-plex-token|api_key|passwd|otp_code|device_id|sid|did)=([^&\\s\"'#)]*)"));
    // A header's value may hold spaces and separators, so everything up to the end of the line is
    // masked.
    static const QRegularExpression header(
        QStringLiteral("(?i)\\b(authorization|x-nd-authorization|x-plex-token|cookie)(\\s*[:=]\\s*)([^\\r\\n]*)"));
    QString out = text;
    out.replace(proxyTokenInText(), QStringLiteral("\\1***"));
    out.replace(pair, QStringLiteral("\\1\\2=***"));
    out.replace(header, QStringLiteral("\\1\\2***"));
    return out;
}

} // namespace velorin
