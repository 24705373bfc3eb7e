#include "server/urls/cover_urls.h"
#include "server/urls/url_join.h"

#include "model/jellyfin/media_browser_picture.h"
#include "server/auth/request_auth.h"
#include "server/config/server_credentials.h"
#include "server/http/http_request_options.h"
#include "server/music_service.h"
#include "server/urls/audio_station_api_paths.h"
#include "server/urls/url_text.h"

#include <QUrl>

#include <stdexcept>

namespace velorin {

namespace {

const QString kSize = QStringLiteral("600");

QString queryValue(const QString& text) { return QString::fromLatin1(encodeQueryComponent(text)); }

} // namespace

QString subsonicCoverUrl(const QString& base, const ServerCredentials& credentials, const QString& coverArtId)
{
    QueryItems query{{QStringLiteral("id"), coverArtId}, {QStringLiteral("size"), kSize}};
    query.append(authQuery(credentials, MusicServerType::subsonic));
    return withQuery(base + QStringLiteral("rest/getCoverArt"), query);
}

QString navidromeCoverUrl(const QString& base, const ServerCredentials& credentials, const QString& itemId)
{
    QueryItems query = authQuery(credentials, MusicServerType::navidrome);
    query.append({{QStringLiteral("id"), itemId}, {QStringLiteral("size"), kSize}});
    return withQuery(base + QStringLiteral("rest/getCoverArt"), query);
}

QString jellyfinCoverUrl(const QString& base, const QString& itemId)
{
    return base + QStringLiteral("Items/") + itemId + QStringLiteral("/Images/Primary?fillHeight=600&fillWidth=600");
}

QStringList embyCoverUrls(const QString& base, const QString& itemId, const QString& coverArtId)
{
    const auto urlOf = [&base](const QString& id) {
        return base + QStringLiteral("Items/") + id + QStringLiteral("/Images/Primary?maxHeight=600&maxWidth=600");
    };
    QStringList urls;
    if (!itemId.isEmpty())
        urls.append(urlOf(itemId));
    if (!coverArtId.isEmpty() && coverArtId != itemId)
        urls.append(urlOf(coverArtId));
    return urls;
}

QString plexCoverUrl(const QString& base, const QString& token, const std::optional<QString>& coverArtPath)
{
    if (!coverArtPath)
        return {};
    return withQuery(base + QStringLiteral("photo/:/transcode"),
                     {{QStringLiteral("width"), kSize},
                      {QStringLiteral("height"), kSize},
                      {QStringLiteral("minSize"), QStringLiteral("1")},
                      {QStringLiteral("upscale"), QStringLiteral("1")},
                      {QStringLiteral("url"), *coverArtPath + QStringLiteral("?X-Plex-Token=") + token},
                      {QStringLiteral("X-Plex-Token"), token}});
}

QString audioStationCoverUrl(const QString& base, const QString& coverPath, const QString& sid,
                             const QString& itemId, const QString& albumTitle, const QString& artistText,
                             CoverType type)
{
    QString url = base + QStringLiteral("webapi/") + coverPath + QStringLiteral("?api=SYNO.AudioStation.Cover&method=");
    switch (type) {
    case CoverType::album:
        url += QStringLiteral("getcover&version=1&library=all&album_name=") + encodeUrlComponent(albumTitle)
            + QStringLiteral("&album_artist_name=") + encodeUrlComponent(artistText);
        break;
    case CoverType::artist:
        url += QStringLiteral("getcover&version=1&library=all&artist_name=") + encodeUrlComponent(artistText);
        break;
    case CoverType::song:
        url += QStringLiteral("getsongcover&version=1&library=all&id=") + queryValue(itemId);
        break;
    }
    return url + QStringLiteral("&_sid=") + queryValue(sid);
}

QStringList coverUrlFor(MusicService& client, const QString& itemId, const QString& albumTitle,
                        const QString& artistText, const QString& coverArtId, CoverType type)
{
    const ServerCredentials& credentials = client.requireCredentials();
    // as a folder: the builders append their paths to it
    const QString base = joinUrlText(client.currentBaseUrl(), QString());
    switch (client.kind()) {
    // Only an id the server gave names a cover: "al-" or "ar-" before an item id is a guess that
    // servers refuse (supysonic with error 0 "Invalid ID").
    case MusicServerType::subsonic: {
        if (coverArtId.isEmpty())
            return {};
        const QUrl address(coverArtId);
        if (address.isValid() && (address.scheme() == QLatin1String("http") || address.scheme() == QLatin1String("https")))
            return {coverArtId};
        return {subsonicCoverUrl(base, credentials, coverArtId)};
    }
    // Navidrome takes any id of its own and answers a placeholder where it has no picture.
    case MusicServerType::navidrome:
        if (itemId.isEmpty() && coverArtId.isEmpty())
            return {};
        return {navidromeCoverUrl(base, credentials, itemId.isEmpty() ? coverArtId : itemId)};
    // Jellyfin and Emby: the picture the server named with its tag; none named, none asked.
    // Another non-empty id was stored before the program read the servers' picture tags; it is
    // asked as it was then until the item is read again.
    case MusicServerType::jellyfin:
        if (isMediaBrowserPicturePath(coverArtId))
            return {base + coverArtId + QStringLiteral("&fillHeight=600&fillWidth=600")};
        if (coverArtId.isEmpty() || itemId.isEmpty())
            return {};
        return {jellyfinCoverUrl(base, itemId)};
    case MusicServerType::emby:
        if (isMediaBrowserPicturePath(coverArtId))
            return {base + coverArtId + QStringLiteral("&maxHeight=600&maxWidth=600")};
        if (coverArtId.isEmpty())
            return {};
        return embyCoverUrls(base, itemId, coverArtId);
    // Plex names an item's picture by its "thumb" path; an item without one has none.
    case MusicServerType::plex:
        if (coverArtId.isEmpty())
            return {};
        return {plexCoverUrl(base, credentials.token.value_or(QString()), coverArtId)};
    // Audio Station says nothing of which albums or artists have a picture: the cover is asked
    // by name, and a refusal is remembered by the image cache until the program restarts.
    case MusicServerType::audioStation: {
        const auto* api = dynamic_cast<const AudioStationApiPaths*>(&client);
        const QString path = (api ? api->audioStationApiPath(QStringLiteral("SYNO.AudioStation.Cover")) : std::nullopt)
                                 .value_or(QString::fromLatin1(kAudioStationDefaultCoverPath));
        const QString sid = credentials.audioStationToken ? credentials.audioStationToken->sid : QString();
        return {audioStationCoverUrl(base, path, sid, itemId, albumTitle, artistText, type)};
    }
    }
    throw std::logic_error("Unknown server kind");
}

} // namespace velorin
