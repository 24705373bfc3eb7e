/*
 * Builds key=value pieces for playlist edits; one helper encodes the value, so an "&" inside it
 * cannot split the query.
 */
#include "server/search/playlist_query_parts.h"

#include "server/http/http_request_options.h"

namespace velorin {

namespace {

QString part(QLatin1String key, const QString& value)
{
    return key + QLatin1Char('=') + QString::fromLatin1(encodeQueryComponent(value));
}

} // namespace

QString idQueryPart(const QString& entryId) { return part(QLatin1String("id"), entryId); }

// The closing "&" lets pieces be strung together: positions 3 and 5 give
// "songIndexToRemove=3&songIndexToRemove=5&".
QString removeIndexQueryPart(const QString& position)
{
    return part(QLatin1String("songIndexToRemove"), position) + QLatin1Char('&');
}

QString addSongQueryPart(const QString& songId) { return part(QLatin1String("songIdToAdd"), songId) + QLatin1Char('&'); }

} // namespace velorin
