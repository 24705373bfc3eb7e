#pragma once

#include "settings/server_enums.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velorin {

class MusicService;
struct ServerCredentials;

// Cover pictures are asked for at 600 pixels. The per-kind builders take the base URL (ending in "/").

// "getCoverArt" of the cover-art id exactly as the server gave it.
QString subsonicCoverUrl(const QString& base, const ServerCredentials& credentials, const QString& coverArtId);
QString navidromeCoverUrl(const QString& base, const ServerCredentials& credentials, const QString& itemId);
QString jellyfinCoverUrl(const QString& base, const QString& itemId);
// The item's picture, then the cover-art id's when it is another one; empty ids are skipped.
QStringList embyCoverUrls(const QString& base, const QString& itemId, const QString& coverArtId);
// "" without a picture path.
QString plexCoverUrl(const QString& base, const QString& token, const std::optional<QString>& coverArtPath);
// `coverPath` is the path of the "SYNO.AudioStation.Cover" API entry.
QString audioStationCoverUrl(const QString& base, const QString& coverPath, const QString& sid,
                             const QString& itemId, const QString& albumTitle, const QString& artistText,
                             CoverType type);

inline constexpr auto kAudioStationDefaultCoverPath = "AudioStation/cover.cgi";

// The client's candidate cover URLs, best first, from its current credentials
// (MissingCredentialsError first) and base URL, by its kind. An empty cover-art id counts as none.
// A server is asked only for a picture it named: a Subsonic cover id (or picture address), a
// Jellyfin or Emby picture path with its tag, a Plex "thumb" path; without one there is no URL.
// Ids a server never named are refused by real servers, and asked again on every view.
QStringList coverUrlFor(MusicService& client, const QString& itemId, const QString& albumTitle,
                        const QString& artistText, const QString& coverArtId, CoverType type = CoverType::song);

} // namespace velorin
