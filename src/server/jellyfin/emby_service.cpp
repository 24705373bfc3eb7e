/*
 * Serves playlists, lyrics and folders from an Emby server: each call composes a request, awaits
 * it on the shared HTTP client and reads the JSON reply into model types. Listings take the
 * selected section as their parent, so they await getSections() before reading its key. Creating
 * and renaming replace the request's extras with editExtras(). Lyrics are the exception in how a
 * request is made: that one is assembled by hand, with the client's identity and token in its
 * query.
 */
#include "server/jellyfin/emby_service.h"
#include "server/urls/url_join.h"

#include "model/jellyfin/jellyfin_readers.h"
#include "model/json_fields.h"
#include "model/read_error.h"
#include "model/server_lyrics.h"
#include "server/auth/auth_parts.h"
#include "server/auth/request_auth.h"
#include "server/config/music_service_config.h"
#include "server/jellyfin/emby_credential_payload.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace velorin {

EmbyService::EmbyService(ServerConfig& server, HttpClient* httpClient) : MediaBrowserService(server, httpClient) {}

QVariantMap EmbyService::editExtras() { return embyCredentialPayload(*this); }

QCoro::Task<PagedResult<Playlist>> EmbyService::getPlaylists(int pageSize)
{
    // The returned list is not needed here, but the call has to finish before selectedSectionKey()
    // is read for "ParentId".
    co_await getSections();
    QueryItems items{
        {QStringLiteral("sortBy"), QStringLiteral("SortName")},
        {QStringLiteral("sortOrder"), QStringLiteral("Ascending")},
        // Sent also without a selected section, then with an empty value.
        {QStringLiteral("ParentId"), selectedSectionKey()},
        {QStringLiteral("IncludeItemTypes"), QStringLiteral("Playlist")},
        {QStringLiteral("Recursive"), QStringLiteral("true")},
        {QStringLiteral("fields"),
         QStringLiteral("BasicSyncInfo,CanDelete,Container,PrimaryImageAspectRatio,ProductionYear,Status,EndDate,Prefix")},
        {QStringLiteral("startIndex"), QStringLiteral("0")},
        {QStringLiteral("ImageTypeLimit"), QStringLiteral("1")},
        {QStringLiteral("EnableImageTypes"), QStringLiteral("Primary,Backdrop,Thumb")},
    };
    // A page size of 0 or less sends no "Limit", so the request sets no cap. The start index is
    // fixed at 0, so this reads the first page only.
    if (pageSize > 0)
        items.append({QStringLiteral("Limit"), QString::number(pageSize)});
    const HttpResponse response =
        co_await httpClient()->send(request(QStringLiteral("Users/") + userId() + QStringLiteral("/Items"), items));
    co_return readPlaylistPage(response, pageSize);
}

QCoro::Task<std::optional<QString>> EmbyService::createPlaylist(QString name)
{
    // The empty id list travels as an empty value.
    HttpRequestOptions options = request(QStringLiteral("Playlists"), {{QStringLiteral("Name"), name},
                                                                      {QStringLiteral("Ids"), QString()},
                                                                      {QStringLiteral("MediaType"), QStringLiteral("Audio")}});
    options.method = "POST";
    // Set after request(), replacing any extras it put there, so that a 401 on this edit reaches
    // the caller without a re-login.
    options.extras = editExtras();
    const HttpResponse response = co_await httpClient()->send(options);
    co_return json::optText(replyObject(response), QLatin1String("Id"));
}

QCoro::Task<bool> EmbyService::updatePlaylist(QString playlistId, PlaylistUpdate update)
{
    co_return co_await applyPlaylistUpdate(playlistId, update);
}

QCoro::Task<bool> EmbyService::renamePlaylist(QString playlistId, QString name)
{
    // Emby's item update assigns every field it is sent: the item goes back as the server has
    // it, with only its name changed.
    const HttpResponse current =
        co_await httpClient()->send(request(QStringLiteral("Users/") + userId() + QStringLiteral("/Items/") + playlistId));
    QJsonObject item = replyObject(current);
    // Guards the write below: whatever object came back is posted as the item, so a reply for
    // something else would overwrite the playlist's fields. A reply without an "Id" reads as an
    // empty string and is refused as well.
    if (item.value(QLatin1String("Id")).toString() != playlistId)
        throw ReadError(QStringLiteral("the playlist's item reply is not that playlist"));
    item.insert(QStringLiteral("Name"), name);
    HttpRequestOptions options = request(QStringLiteral("Items/") + playlistId);
    options.method = "POST";
    options.body = QJsonDocument(item).toJson(QJsonDocument::Compact);
    options.setHeader("content-type", "application/json");
    options.extras = editExtras();
    co_return editAccepted(co_await httpClient()->send(options));
}

namespace {

// The client's identity under the query names Emby reads in place of its authorization header.
// The token goes under "api_key", the query key every log line masks, and like every query
// value it is percent-encoded.
QueryItems credentialQuery(const ClientIdentity& client, const std::optional<QString>& token)
{
    QueryItems items{
        {QStringLiteral("X-Emby-Client"), client.clientName},
        {QStringLiteral("X-Emby-Device-Name"), client.deviceName},
        {QStringLiteral("X-Emby-Device-Id"), client.deviceId},
        {QStringLiteral("X-Emby-Client-Version"), client.clientVersion},
    };
    // Without a token the key is left out altogether, not sent empty; the four identity items
    // still go.
    if (token)
        items.append({QStringLiteral("api_key"), *token});
    return items;
}

} // namespace

QCoro::Task<QList<LyricsInfo>> EmbyService::getLyrics(LyricsQuery query)
{
    // The media source id holds two parts here: "ab12,3" means source "ab12" and subtitle stream
    // "3", giving the path "Items/<song>/ab12/Subtitles/3/Stream.js". A missing id, or one without
    // a comma, means no lyrics, and no request is sent. Parts after the second are ignored.
    const QStringList parts = query.mediaSourceId.value_or(QString()).split(QLatin1Char(','));
    if (parts.size() < 2)
        co_return QList<LyricsInfo>{};

    const ServerCredentials& credentials = requireCredentials();
    HttpRequestOptions options;
    options.url = joinUrl(currentBaseUrl(), QStringLiteral("Items/") + query.songId + QLatin1Char('/') + parts.at(0)
                       + QStringLiteral("/Subtitles/") + parts.at(1) + QStringLiteral("/Stream.js"));
    // The credentials travel in the query, not in headers.
    options.query = credentialQuery(clientIdentityOf(*server().configuration()), credentials.token);
    // This request does not come from request(), so its extras have to be set here.
    options.extras = requestExtra();
    const HttpResponse response = co_await httpClient()->send(options);
    // An empty body counts as "no lyrics". A body that has content but no event list is an error
    // instead, so the caller can tell the two apart.
    if (response.body.isEmpty())
        co_return QList<LyricsInfo>{};
    const QJsonValue events = replyObject(response).value(QLatin1String("TrackEvents"));
    if (!events.isArray())
        throw ReadError(QStringLiteral("the subtitle reply has no \"TrackEvents\" list"));
    // Title and artist are taken from the query, not from the reply; the events supply only the
    // lyric text.
    co_return QList<LyricsInfo>{
        {query.title, query.artist, query.songId, QStringLiteral("Emby API"), trackEventsToLrc(events.toArray())}};
}

QCoro::Task<PagedResult<FolderEntry>> EmbyService::getFolderItems(int page, std::optional<QString> folderId,
                                                                  int pageSize)
{
    PagedResult<FolderEntry> result;
    result.page = page;
    result.pageSize = pageSize;
    // Sections are loaded only when no folder is named. A server without any gives an empty page
    // with total 0, and no item request is sent.
    if (!folderId) {
        const QList<MSSection> sections = co_await getSections();
        if (sections.isEmpty()) {
            result.total = 0;
            co_return result;
        }
        folderId = selectedSectionKey();
    }

    // Sorting is left to the server, since sorting here could only order one page within itself.
    // "IsFolder" stands before "SortName", so songs and folders form groups, each sorted by name.
    const QueryItems items{
        {QStringLiteral("ParentId"), *folderId},
        {QStringLiteral("EnableImageTypes"), QStringLiteral("Primary,Backdrop,Thumb")},
        {QStringLiteral("ImageTypeLimit"), QStringLiteral("1")},
        {QStringLiteral("SortBy"), QStringLiteral("IsFolder,SortName")},
        {QStringLiteral("StartIndex"), startIndexOf(page, pageSize)},
        {QStringLiteral("Limit"), QString::number(pageSize)},
        {QStringLiteral("Fields"),
         QStringLiteral("BasicSyncInfo,ProductionYear,AudioInfo,SortName,MediaSources,DateCreated,ProductionYear")},
    };
    const HttpResponse response =
        co_await httpClient()->send(request(QStringLiteral("Users/") + userId() + QStringLiteral("/Items"), items));
    const QJsonObject reply = replyObject(response);
    result.total = replyTotal(reply);
    // An entry that is neither audio nor a folder is skipped, while the total stays as the reply
    // gave it. A page asked with 50 may thus hold 47 items without being the last, so paging must
    // not stop on a short page.
    for (const QJsonValue& entry : replyItems(reply)) {
        const QJsonObject item = itemObject(entry);
        // The type is tested before the folder flag, so an "Audio" item is read as a song whatever
        // that flag says.
        if (json::optText(item, QLatin1String("Type")) == QStringLiteral("Audio"))
            result.items.append(readSong(item));
        else if (json::boolean(item, QLatin1String("IsFolder")))
            result.items.append(parseJellyfinFolder(item, selectedSectionKey(), server().id()));
    }
    co_return result;
}

} // namespace velorin
