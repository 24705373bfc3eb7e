/*
 * Carries out the playlist and lyric calls where Jellyfin differs from the shared media browser
 * client. Requests go out through the base class's request() and httpClient(), and replies are
 * checked by the shared helpers before a value is returned. Playlist edits attach editExtras()
 * before sending and judge the answer with editAccepted().
 */
#include "server/jellyfin/jellyfin_service.h"

#include "model/json_fields.h"
#include "model/read_error.h"
#include "model/server_lyrics.h"
#include "server/auth/request_auth.h"

#include <QJsonArray>

namespace velorin {

JellyfinService::JellyfinService(ServerConfig& server, HttpClient* httpClient)
    : MediaBrowserService(server, httpClient)
{
}

QCoro::Task<PagedResult<Playlist>> JellyfinService::getPlaylists(int pageSize)
{
    // The start index is fixed at 0, so one call fetches one page from the beginning of the list
    // and never asks for a second.
    QueryItems items{
        {QStringLiteral("sortBy"), QStringLiteral("SortName")},
        {QStringLiteral("sortOrder"), QStringLiteral("Ascending")},
        {QStringLiteral("recursive"), QStringLiteral("true")},
        {QStringLiteral("includeItemTypes"), QStringLiteral("Playlist")},
        {QStringLiteral("fields"), QStringLiteral("PrimaryImageAspectRatio,SortName,CanDelete")},
        {QStringLiteral("startIndex"), QStringLiteral("0")},
        {QStringLiteral("mediaTypes"), QStringLiteral("Audio")},
    };
    // Zero or a negative size leaves the limit out, so this request puts no cap on the list.
    if (pageSize > 0)
        items.append({QStringLiteral("limit"), QString::number(pageSize)});
    const HttpResponse response =
        co_await httpClient()->send(request(QStringLiteral("Users/") + userId() + QStringLiteral("/Items"), items));
    co_return readPlaylistPage(response, pageSize);
}

QCoro::Task<std::optional<QString>> JellyfinService::createPlaylist(QString name)
{
    HttpRequestOptions options = request(QStringLiteral("Playlists"));
    options.method = "POST";
    // "Ids" is sent as an empty list, so the playlist starts without songs; updatePlaylist can add
    // them later.
    options.body = toJsonBody({{QStringLiteral("Name"), name},
                               {QStringLiteral("Ids"), QVariantList()},
                               {QStringLiteral("UserId"), userId()},
                               {QStringLiteral("MediaType"), QStringLiteral("Audio")}});
    options.setHeader("content-type", "application/json");
    options.extras = editExtras();
    const HttpResponse response = co_await httpClient()->send(options);
    // A refused creation comes back as an empty optional, not as an exception; failures raised by
    // send() still reach the caller.
    if (!editAccepted(response))
        co_return std::nullopt;
    co_return json::optText(replyObject(response), QLatin1String("Id"));
}

QCoro::Task<bool> JellyfinService::updatePlaylist(QString playlistId, PlaylistUpdate update)
{
    // The shared routine makes the add, remove and rename calls in that order and stops at the
    // first one refused.
    co_return co_await applyPlaylistUpdate(playlistId, update);
}

QCoro::Task<QList<LyricsInfo>> JellyfinService::getLyrics(LyricsQuery query)
{
    const HttpResponse response =
        co_await httpClient()->send(request(QStringLiteral("Audio/") + query.songId + QStringLiteral("/Lyrics")));
    // value() gives an undefined value for a missing key, so a missing "Lyrics" and one of the
    // wrong type both end in the ReadError below. An empty array passes and still yields one
    // entry.
    const QJsonValue lines = replyObject(response).value(QLatin1String("Lyrics"));
    if (!lines.isArray())
        throw ReadError(QStringLiteral("the lyric reply has no \"Lyrics\" list"));
    co_return QList<LyricsInfo>{
        {query.title, query.artist, query.songId, QStringLiteral("Emby API"), jellyfinLyricsToLrc(lines.toArray())}};
}

} // namespace velorin
