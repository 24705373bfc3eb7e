#pragma once

#include "app/covers/image_cache.h"
#include "server/http/http_headers.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace velorin {

class MusicService;

// Answers that are a server's stand-in picture, by the MD5 of their bytes (lower-case hex).
inline const QStringList kPlaceholderCoverDigests{QStringLiteral("7aa122cd523ed1f6a77aa512df21644d"),
                                                  QStringLiteral("fcec14e686ad5159a8ed7c51936116d7")};
// Endings the image cache gives text answers (error pages) rather than pictures.
inline const QStringList kRejectedCoverEndings{QStringLiteral(".txt"), QStringLiteral(".html"),
                                               QStringLiteral(".json"), QStringLiteral(".xml")};

// The server's authentication headers for a URL: its own headers when the URL is on the
// origin of the server's current host, none for any other origin.
HeaderList serverHeadersFor(MusicService& server, const QString& url);

// The first candidate that answers a HEAD (through the server's own HTTP client, with its headers
// for its own origin); a single candidate is answered without asking; none answering gives the
// first; no candidates gives "". Never throws.
QCoro::Task<QString> firstReachableUrl(MusicService& server, QStringList candidates);

// The cached picture of a URL, stored under the cache key of that URL (so two hosts of one
// server share it). With `resolveRedirect` the URL's redirects are followed by a HEAD first and
// the picture is fetched from where they end; headers go on only to the URL's own origin.
// A placeholder picture, or a text answer twice, gives none; so does any error.
QCoro::Task<std::optional<QString>> downloadCoverFile(ImageCache& cache, QString url, QStringList rejectedEndings,
                                                      HeaderList headers, bool resolveRedirect = false,
                                                      QStringList placeholderDigests = kPlaceholderCoverDigests);

} // namespace velorin
