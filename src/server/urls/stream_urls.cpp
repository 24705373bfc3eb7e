/*
 * Builds the address from which a song is streamed, in the form each kind of music server takes.
 * streamUrlFor reads the client's credentials and base URL, turns the base into a folder and
 * passes both to the one builder that fits the client's kind. The Subsonic, Navidrome and Plex
 * builders collect key and value pairs for withQuery, while the others join text and encode it
 * themselves. songStreamUrl sits on top and chooses between the client's own streamUrl and
 * streamUrlFor.
 */
#include "server/urls/stream_urls.h"
#include "server/urls/url_join.h"

#include "server/auth/crypto_text.h"
#include "server/auth/request_auth.h"
#include "server/config/server_credentials.h"
#include "server/http/http_request_options.h"
#include "server/music_service.h"
#include "server/urls/audio_station_api_paths.h"
#include "server/urls/url_text.h"

#include <stdexcept>

namespace velorin {

namespace {

constexpr int kPlexSessionLength = 16;

// Shared by the Subsonic and Navidrome builders, which differ only in the kind they pass and in
// where they put the authentication.
QueryItems subsonicStreamQuery(const QString& songId, AudioFormat format, AudioQuality quality,
                               MusicServerType kind)
{
    // Origin quality wins over the format: flac asked for at origin quality goes out as
    // format=raw, not format=flac.
    const AudioFormat asked = quality == AudioQuality::origin ? AudioFormat::origin : format;
    return {{QStringLiteral("id"), songId},
            {QStringLiteral("format"), formatWord(asked, kind)},
            {QStringLiteral("maxBitRate"), QString::number(audioQualityKbps(quality))}};
}

// For the Audio Station links, which are joined as plain text: an "&" or "=" inside an id must not
// end its parameter.
QString queryValue(const QString& text) { return QString::fromLatin1(encodeQueryComponent(text)); }

} // namespace

QString formatWord(AudioFormat format, MusicServerType kind)
{
    if (format != AudioFormat::origin)
        return enumName(format);
    const bool subsonicFamily = kind == MusicServerType::subsonic || kind == MusicServerType::navidrome;
    return subsonicFamily ? QStringLiteral("raw") : QStringLiteral("origin");
}

QString subsonicStreamUrl(const QString& base, const ServerCredentials& credentials, const QString& songId,
                          AudioFormat format, AudioQuality quality)
{
    QueryItems query = subsonicStreamQuery(songId, format, quality, MusicServerType::subsonic);
    // withQuery writes the items in list order, so appending here puts the authentication behind
    // the song's own parameters.
    query.append(authQuery(credentials, MusicServerType::subsonic));
    return withQuery(base + QStringLiteral("rest/stream"), query);
}

QString navidromeStreamUrl(const QString& base, const ServerCredentials& credentials, const QString& songId,
                           AudioFormat format, AudioQuality quality)
{
    QueryItems query = authQuery(credentials, MusicServerType::navidrome);
    query.append(subsonicStreamQuery(songId, format, quality, MusicServerType::navidrome));
    return withQuery(base + QStringLiteral("rest/stream"), query);
}

QString mediaBrowserStreamUrl(const QString& base, const QString& songId, AudioFormat format, AudioQuality quality,
                              MusicServerType kind, const std::optional<QString>& mediaSourceId,
                              const QString& container)
{
    // The address is joined unencoded and encoded once at the end. A piece that was already
    // encoded would be spoiled, because "%" is encoded too: "%20" would become "%2520".
    QString url = base + QStringLiteral("Audio/") + songId + QStringLiteral("/stream?");
    if (quality == AudioQuality::origin) {
        url += QStringLiteral("static=true");
        // Emby's definition requires the container of every stream, the untouched file's
        // included. A song whose type the server never said still names one: the static stream
        // sends the stored file whatever it names.
        if (kind == MusicServerType::emby) {
            // The song's own container comes first, so "FLAC" gives "&Container=flac" whatever the
            // format. Without one, a format of aac would give "aac", and origin, which names no
            // file type, falls back to mp3.
            const QString named = !container.isEmpty()      ? container
                : format != AudioFormat::origin ? enumName(format)
                                                : enumName(AudioFormat::mp3);
            url += QStringLiteral("&Container=") + named.toLower();
        }
    } else {
        // A quality without a bit rate text leaves the value empty, but the parameter is still
        // written.
        url += QStringLiteral("audioCodec=") + enumName(format);
        url += QStringLiteral("&audioBitRate=") + audioQualityBitsText(quality).value_or(QString());
        // Emby transcodes only into a named container.
        if (kind == MusicServerType::emby)
            url += QStringLiteral("&Container=") + enumName(format);
    }
    // Emby's stream names the media source it plays: the song's first one (its id before any
    // lyric stream index), which for a single-file song is the song itself.
    if (kind == MusicServerType::emby) {
        // "abc,2" gives "abc". An absent or empty value gives an empty source, and the song's id
        // takes its place.
        const QString source = mediaSourceId.value_or(QString()).section(QLatin1Char(','), 0, 0);
        url += QStringLiteral("&MediaSourceId=") + (source.isEmpty() ? songId : source);
    }
    // Keeps "?", "&" and "=" as delimiters and encodes characters such as spaces or accented
    // letters in the joined text.
    return encodeFullUrl(url);
}

QString audioStationStreamUrl(const QString& base, const QString& streamPath, const QString& sid,
                              const QString& songId, AudioQuality quality)
{
    // The base ends in "/", so streamPath has to come without a leading one. Both forms below
    // share this prefix and the tail, whose leading "&" relies on a query already being open.
    const QString prefix = base + QStringLiteral("webapi/") + streamPath;
    const QString tail = QStringLiteral("&id=") + queryValue(songId) + QStringLiteral("&_sid=") + queryValue(sid);
    // Ids with "_v_" are only served transcoded.
    if (quality == AudioQuality::origin && !songId.contains(QLatin1String("_v_")))
        return prefix + QStringLiteral("?api=SYNO.AudioStation.Stream&version=2&method=stream") + tail;
    // The bit rate is sent in bits per second, made by adding three zeros as text: 320 kbps
    // becomes bitrate=320000. The path of the API entry is continued with "/0.mp3" here, unlike in
    // the plain stream.
    return prefix + QStringLiteral("/0.mp3?api=SYNO.AudioStation.Stream&version=2&method=transcode&format=mp3&bitrate=")
        + QString::number(audioQualityKbps(quality)) + QStringLiteral("000") + tail;
}

QString plexStreamUrl(const QString& base, const QString& token, const QString& songId,
                      const std::optional<QString>& partKeys, AudioQuality quality)
{
    if (quality == AudioQuality::origin) {
        // Part keys come as one comma-separated text and only the first is played. Splitting an
        // empty text still yields one empty element, so constFirst has something to read and the
        // check below catches absent keys.
        const QString firstKey = partKeys.value_or(QString()).split(QLatin1Char(',')).constFirst();
        if (firstKey.isEmpty())
            throw std::invalid_argument("The song has no media part to stream");
        // The key starts with "/" and the base ends in one, so the first character is dropped:
        // "/library/parts/7/file.flac" is appended as "library/parts/7/file.flac". It is dropped
        // unchecked, so a key without the slash would lose a letter.
        return withQuery(base + firstKey.mid(1), {{QStringLiteral("X-Plex-Token"), token},
                                                  {QStringLiteral("X-Plex-Platform"), QStringLiteral("Windows")}});
    }
    // The song is named by its metadata path as a query value, so part keys play no role here and
    // may be absent.
    return withQuery(base + QStringLiteral("music/:/transcode/universal/start"),
                     {{QStringLiteral("path"), QStringLiteral("/library/metadata/") + songId},
                      {QStringLiteral("directPlay"), QStringLiteral("0")},
                      {QStringLiteral("musicBitrate"), QString::number(audioQualityKbps(quality))},
                      {QStringLiteral("session"), randomAlnum(kPlexSessionLength)},
                      {QStringLiteral("X-Plex-Token"), token},
                      {QStringLiteral("X-Plex-Platform"), QStringLiteral("iOS")}});
}

// partKeys changes meaning with the kind: Emby reads a media source id from it, Plex its part
// keys, and the other kinds make no use of it. The container matters only to Emby.
QString streamUrlFor(MusicService& client, const QString& songId, AudioFormat format,
                     const std::optional<QString>& partKeys, AudioQuality quality, const QString& container)
{
    // Comes first so that missing credentials are reported before anything else can fail.
    const ServerCredentials& credentials = client.requireCredentials();
    // as a folder: the builders append their paths to it
    const QString base = joinUrlText(client.currentBaseUrl(), QString());
    // There is no default branch, so a compiler can warn when a new kind is not handled. A value
    // outside the enumeration ends at the throw below.
    switch (client.kind()) {
    case MusicServerType::subsonic:
        return subsonicStreamUrl(base, credentials, songId, format, quality);
    case MusicServerType::navidrome:
        return navidromeStreamUrl(base, credentials, songId, format, quality);
    case MusicServerType::jellyfin:
    case MusicServerType::emby:
        return mediaBrowserStreamUrl(base, songId, format, quality, client.kind(), partKeys, container);
    case MusicServerType::audioStation: {
        // The cast gives null for a client that does not implement the interface. That case and an
        // unknown path end in the same error.
        const auto* api = dynamic_cast<const AudioStationApiPaths*>(&client);
        const auto path = api ? api->audioStationApiPath(QStringLiteral("SYNO.AudioStation.Stream")) : std::nullopt;
        if (!path)
            throw std::runtime_error("The Audio Station stream API is not known yet");
        // Without a session the link is still built, with an empty "_sid" value.
        const QString sid = credentials.audioStationToken ? credentials.audioStationToken->sid : QString();
        return audioStationStreamUrl(base, *path, sid, songId, quality);
    }
    case MusicServerType::plex:
        return plexStreamUrl(base, credentials.token.value_or(QString()), songId, partKeys, quality);
    }
    throw std::logic_error("Unknown server kind");
}

// The client's streamUrl has no parameter for the container, so Emby has to go straight to
// streamUrlFor to get it into the link.
QString songStreamUrl(MusicService& client, const QString& songId, AudioFormat format,
                      const std::optional<QString>& partKeys, AudioQuality quality, const QString& container)
{
    if (client.kind() == MusicServerType::emby)
        return streamUrlFor(client, songId, format, partKeys, quality, container);
    return client.streamUrl(songId, format, partKeys, quality);
}

} // namespace velorin
