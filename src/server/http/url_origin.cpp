/*
 * Compares the origins of two URLs and filters headers down to a fixed list.
 */
#include "server/http/url_origin.h"

namespace velorin {

namespace {

int portOf(const QUrl& url)
{
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

bool isNeutralHeader(const QByteArray& name)
{
    // Entries must be lower case, because the name is lowered before the lookup. A header not
    // listed here is dropped.
    static const QList<QByteArray> neutral{"accept", "accept-language", "accept-encoding", "user-agent", "content-type",
                                           "range", "if-none-match", "if-modified-since", "cache-control"};
    return neutral.contains(name.toLower());
}

} // namespace

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}

HeaderList neutralHeaders(const HeaderList& headers)
{
    HeaderList kept;
    for (const auto& header : headers)
        if (isNeutralHeader(header.first))
            kept.append(header);
    return kept;
}

} // namespace velorin
