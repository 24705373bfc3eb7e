/*
 * Turns a typed server address into the URLs worth trying, and one such address into the base URL
 * of a host. The expansion takes the text with its own scheme or with both, drops forms that do
 * not parse, and adds the kind's usual port where none was typed. Nothing here contacts a server.
 */
#include "server/signin/candidate_login_urls.h"

#include "base/logging.h"
#include "base/secret_mask.h"

namespace velorin {

int defaultLoginPort(MusicServerType kind, bool https)
{
    switch (kind) {
    case MusicServerType::subsonic:
        return https ? 443 : 4040;
    case MusicServerType::navidrome:
        return https ? 443 : 4533;
    case MusicServerType::jellyfin:
    case MusicServerType::emby:
        return https ? 8920 : 8096;
    case MusicServerType::audioStation:
        return https ? 5001 : 5000;
    case MusicServerType::plex:
        return https ? 8443 : 32400;
    }
    return https ? 443 : 80;
}

bool hasHttpScheme(const QString& text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QList<QUrl> candidateLoginUrls(const QString& text, MusicServerType kind)
{
    const QString address = text.trimmed();
    QStringList forms;
    if (hasHttpScheme(address))
        forms << address;
    else
        forms << QStringLiteral("http://") + address << QStringLiteral("https://") + address;

    QList<QUrl> candidates;
    for (const QString& form : forms) {
        // Strict parsing rejects malformed text, where the tolerant mode would try to repair it.
        const QUrl url(form, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty())
            continue;
        candidates << url;
        // -1 means no port was typed; a typed one is final.
        if (url.port() != -1)
            continue;
        const bool https = url.scheme() == QLatin1String("https");
        const int port = defaultLoginPort(kind, https);
        // A bare name for Navidrome gives three candidates: http, http on 4533, and https. 443 is
        // already what https uses, so a fourth would repeat the third.
        if (port == (https ? 443 : 80))
            continue;
        QUrl withPort = url;
        withPort.setPort(port);
        candidates << withPort;
    }
    return candidates;
}

QString normalizeBaseUrl(const QString& text)
{
    QString url = text.trimmed();
    if (!hasHttpScheme(url))
        url.prepend(QStringLiteral("http://"));
    if (!url.endsWith(QLatin1Char('/')))
        url.append(QLatin1Char('/'));
    logInfo(QStringLiteral("组装访问地址：") + maskUrl(url));
    return url;
}

} // namespace velorin
