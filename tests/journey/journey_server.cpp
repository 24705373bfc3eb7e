/*
 * Converts a JourneyServer to a JSON object and back, so that one process can hand its knowledge
 * of the server to another. Both directions spell the keys out by hand, so a new field needs the
 * same key in toJson and fromJson; a mismatch raises no error and the field arrives at its
 * default. A separate factory fills the part needed to sign in to a Subsonic server.
 */
#include "journey_server.h"

#include <QJsonArray>

namespace velorin::test {

QJsonObject JourneyServer::toJson() const
{
    return {{"kindEntry", kindEntry}, {"url", url}, {"username", username}, {"password", password},
            {"titles", QJsonArray::fromStringList(titles)}, {"albumTitle", albumTitle},
            {"albumSongs", QJsonArray::fromStringList(albumSongs)}, {"accentedTitle", accentedTitle}, {"keyword", keyword}, {"hasCovers", hasCovers},
            {"stoppable", stoppable}, {"gainedAlbum", gainedAlbum},
            {"gainedTitles", QJsonArray::fromStringList(gainedTitles)}, {"nextRunOffline", nextRunOffline},
            {"albumFiles", QJsonArray::fromStringList(albumFiles)}, {"otherKindEntry", otherKindEntry}, {"otherUrl", otherUrl},
            {"otherUsername", otherUsername}, {"otherPassword", otherPassword}};
}

JourneyServer JourneyServer::fromJson(const QJsonObject& json)
{
    // A missing key or a value that is no array gives an empty list. An element that is no string
    // becomes an empty text and keeps its place, so the count stays that of the array.
    auto list = [&](const char* key) {
        QStringList texts;
        for (const auto& value : json[QLatin1String(key)].toArray())
            texts << value.toString();
        return texts;
    };
    // An absent key reads as an empty text or false, the same as the struct's own defaults.
    JourneyServer server;
    server.kindEntry = json["kindEntry"].toString();
    server.url = json["url"].toString();
    server.username = json["username"].toString();
    server.password = json["password"].toString();
    server.titles = list("titles");
    server.albumTitle = json["albumTitle"].toString();
    server.albumSongs = list("albumSongs");
    server.accentedTitle = json["accentedTitle"].toString();
    server.keyword = json["keyword"].toString();
    server.hasCovers = json["hasCovers"].toBool();
    server.stoppable = json["stoppable"].toBool();
    server.gainedAlbum = json["gainedAlbum"].toString();
    server.gainedTitles = list("gainedTitles");
    server.nextRunOffline = json["nextRunOffline"].toBool();
    server.albumFiles = list("albumFiles");
    server.otherKindEntry = json["otherKindEntry"].toString();
    server.otherUrl = json["otherUrl"].toString();
    server.otherUsername = json["otherUsername"].toString();
    server.otherPassword = json["otherPassword"].toString();
    return server;
}

JourneyServer JourneyServer::subsonic(const QString& url, const QString& username, const QString& password,
                                      const QStringList& titles)
{
    // Albums, search texts, the second server and the flags stay empty or false here; a caller
    // that needs them sets them on the result.
    JourneyServer server;
    server.kindEntry = QStringLiteral("Subsonic");
    server.url = url;
    server.username = username;
    server.password = password;
    server.titles = titles;
    return server;
}

} // namespace velorin::test
