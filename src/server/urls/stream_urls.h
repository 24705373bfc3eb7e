#pragma once

#include "settings/server_enums.h"

#include <QString>

#include <optional>

namespace velorin {

class MusicService;
struct ServerCredentials;

// The format word a kind's server takes: the format's name; for `origin` "raw" on Subsonic and
// Navidrome, "origin" elsewhere.
QString formatWord(AudioFormat format, MusicServerType kind);

// The per-kind builders take the base URL (ending in "/") and what they read of the credentials.
// Subsonic: id, format, maxBitRate, then the salted authentication (new salt every call).
QString subsonicStreamUrl(const QString& base, const ServerCredentials& credentials, const QString& songId,
                          AudioFormat format, AudioQuality quality);
// Navidrome: the authentication first, then id, format, maxBitRate.
QString navidromeStreamUrl(const QString& base, const ServerCredentials& credentials, const QString& songId,
                           AudioFormat format, AudioQuality quality);
// Jellyfin and Emby: "Audio/<id>/stream?static=true" or "?audioCodec=…&audioBitRate=…", for Emby
// followed by "&Container=…" (the transcode's format, or the song's own `container` when it is
// not transcoded; for a song of no known type the format asked for, else mp3) and
// "&MediaSourceId=…" always (from the song's `mediaSourceId`, else its id).
QString mediaBrowserStreamUrl(const QString& base, const QString& songId, AudioFormat format, AudioQuality quality,
                              MusicServerType kind, const std::optional<QString>& mediaSourceId = std::nullopt,
                              const QString& container = {});
// Audio Station: the plain stream for `origin`, else (and for a "_v_" id) an mp3 transcode.
// `streamPath` is the path of the "SYNO.AudioStation.Stream" API entry.
QString audioStationStreamUrl(const QString& base, const QString& streamPath, const QString& sid,
                              const QString& songId, AudioQuality quality);
// Plex: the first media part for `origin` (throws std::invalid_argument without part keys),
// else the universal transcoder with a new session id every call.
QString plexStreamUrl(const QString& base, const QString& token, const QString& songId,
                      const std::optional<QString>& partKeys, AudioQuality quality);

// The client's stream URL from its current credentials (MissingCredentialsError first) and its
// current base URL, by its kind. Audio Station clients implement AudioStationApiPaths; without
// the stream path the URL cannot be built (std::runtime_error).
QString streamUrlFor(MusicService& client, const QString& songId, AudioFormat format,
                     const std::optional<QString>& partKeys, AudioQuality quality, const QString& container = {});

// The stream URL of a song whose file is of type `container` ("flac", its suffix): the client's
// own streamUrl, except on Emby, whose untranscoded stream names the container.
QString songStreamUrl(MusicService& client, const QString& songId, AudioFormat format,
                      const std::optional<QString>& partKeys, AudioQuality quality, const QString& container);

} // namespace velorin
