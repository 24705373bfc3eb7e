/*
 * Keeps one process-wide base URL for the account service and normalises each new value to end in
 * "/", so callers append relative paths without adding a separator.
 */
#include "server/plex/plex_account_endpoint.h"

namespace velorin {

namespace {

const QString kDefaultAccountBaseUrl = QStringLiteral("https://plex.tv/");

QString& accountBaseUrl()
{
    static QString value = kDefaultAccountBaseUrl;
    return value;
}

} // namespace

QString plexAccountBaseUrl() { return accountBaseUrl(); }

void setPlexAccountBaseUrl(const QString& baseUrl)
{
    if (baseUrl.isEmpty())
        accountBaseUrl() = kDefaultAccountBaseUrl;
    else
        accountBaseUrl() = baseUrl.endsWith(QLatin1Char('/')) ? baseUrl : baseUrl + QLatin1Char('/');
}

} // namespace velorin
