/*
 * Starts a Subsonic server with a fixed set of tracks, adds a playlist and a favourite to it over
 * its REST API, then writes a profile that makes it the current server. The track table feeds the
 * server and the title list, and the API calls find songs by those same titles. The steps depend
 * on each other: the server has to run before song ids can be looked up, and the ids are needed
 * for the playlist and the star. The profile comes last, so a failure in the server steps returns
 * before any setting is written.
 */
#include "walk_library.h"

#include "server/config/music_service_config.h"
#include "server/config/server_config.h"
#include "settings/preference_store.h"
#include "support/profile_writer.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QUrlQuery>

#include <memory>

namespace velorin::test {

namespace {

// One call of the server's REST API, answered as JSON; an empty object when it fails.
QJsonObject callServer(const QString& base, const QString& endpoint, const QList<QPair<QString, QString>>& items)
{
    // The base has to end in a slash, because "rest/" is joined straight onto it; the endpoint
    // "star" becomes "rest/star.view".
    QUrl url(base + QStringLiteral("rest/") + endpoint + QStringLiteral(".view"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("u"), QString::fromLatin1(WalkLibrary::kUser));
    query.addQueryItem(QStringLiteral("p"), QString::fromLatin1(WalkLibrary::kPassword));
    query.addQueryItem(QStringLiteral("v"), QStringLiteral("1.15.0"));
    query.addQueryItem(QStringLiteral("c"), QStringLiteral("walk"));
    query.addQueryItem(QStringLiteral("f"), QStringLiteral("json"));
    // A key may occur more than once and each value is kept, which is how createPlaylist receives
    // two songId values.
    for (const auto& [key, value] : items)
        query.addQueryItem(key, value);
    url.setQuery(query);
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(url);
    request.setTransferTimeout(20000);
    // Declared after the manager, so the reply is destroyed first; the manager is its parent and
    // would otherwise delete it a second time.
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    // The 20 s transfer timeout is shorter than this 30 s wait, so a stalled transfer normally
    // ends as a reply error and not by running out the wait.
    if (!waitUntil([&] { return reply->isFinished(); }, 30000) || reply->error() != QNetworkReply::NoError)
        return {};
    // Each step yields an empty object when the part is missing or the body is not JSON, so a
    // malformed answer simply has no status.
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("subsonic-response")).toObject();
    // Subsonic reports its own failures in the body, so a reply without a network error can still
    // be a refusal. An accepted answer holds at least "status", which lets callers take isEmpty()
    // as the sign of failure.
    return answer.value(QStringLiteral("status")).toString() == QLatin1String("ok") ? answer : QJsonObject();
}

// Gives an empty string both when the call fails and when no title matches exactly.
QString songIdOf(const QString& base, const QString& title)
{
    const QJsonObject found = callServer(base, QStringLiteral("search3"),
                                         {{QStringLiteral("query"), title}, {QStringLiteral("songCount"), QStringLiteral("5")},
                                          {QStringLiteral("albumCount"), QStringLiteral("0")},
                                          {QStringLiteral("artistCount"), QStringLiteral("0")}});
    // The search may return near matches, so only an exact title counts. Going through QVariant
    // accepts an id sent as a number or as a string.
    for (const QJsonValue song : found.value(QStringLiteral("searchResult3")).toObject().value(QStringLiteral("song")).toArray())
        if (song.toObject().value(QStringLiteral("title")).toString() == title)
            return song.toObject().value(QStringLiteral("id")).toVariant().toString();
    return {};
}

} // namespace

QList<SupysonicServer::Track> WalkLibrary::tracks()
{
    auto t = [](const char* file, const char* title, const char* artist, const char* album, int track, int year,
                const char* genre) {
        return SupysonicServer::Track{QString::fromUtf8(file), QString::fromUtf8(title), QString::fromUtf8(artist),
                                      QString::fromUtf8(album), track, year, true, 30, QString::fromUtf8(genre), {}};
    };
    SupysonicServer::Track morning = t("A/One/01 Morning Tide.mp3", "Morning Tide", "Ann", "One", 1, 2019, "Jazz");
    // Each line starts with its time, so the second one is due at 4 s. The two-argument arg()
    // fills both places in one pass.
    morning.lyrics = QStringLiteral("[00:00.50]%1\n[00:04.00]%2\n[00:12.00]Gulls above the harbour\n")
                         .arg(QString::fromLatin1(WalkLibrary::kLyricLine), QString::fromLatin1(WalkLibrary::kSecondLyricLine));
    // Keep the titles unique, since songs are looked up by title alone. The length of this list is
    // also the song count that the sync in walk_program.cpp waits for.
    return {
        morning,
        t("A/One/02 Café Noir.mp3", "Café Noir", "Ann", "One", 2, 2019, "Jazz"),
        t("A/Two/01 Paper Boats.mp3", "Paper Boats", "Ann", "Two", 1, 2021, "Pop"),
        t("B/Three/01 Third Light.mp3", "Third Light", "Bo", "Three", 1, 2008, "Rock"),
        t("B/Three/02 北方的河.mp3", "北方的河", "Bo", "Three", 2, 2008, "Rock"),
    };
}

QStringList WalkLibrary::titles()
{
    QStringList out;
    for (const auto& track : tracks())
        out << track.title;
    return out;
}

// The caller has to pass a valid error pointer, as it is written without a check on failure.
bool prepareWalkProfile(SupysonicServer& server, const QString& home, QString* error)
{
    if (!server.start(WalkLibrary::tracks(), QString::fromLatin1(WalkLibrary::kUser),
                      QString::fromLatin1(WalkLibrary::kPassword))) {
        *error = server.error();
        return false;
    }
    const QString base = server.baseUrl();
    const QString favourite = songIdOf(base, QString::fromLatin1(WalkLibrary::kFavourite));
    const QString other = songIdOf(base, QStringLiteral("Third Light"));
    if (favourite.isEmpty() || other.isEmpty()) {
        *error = QStringLiteral("the server does not find the library's songs");
        return false;
    }
    // The star is sent only once the playlist is accepted. With both ids given, the playlist asks
    // for "Morning Tide" first and "Third Light" second.
    if (callServer(base, QStringLiteral("createPlaylist"),
                   {{QStringLiteral("name"), QString::fromUtf8(WalkLibrary::kPlaylist)},
                    {QStringLiteral("songId"), favourite}, {QStringLiteral("songId"), other}})
            .isEmpty()
        || callServer(base, QStringLiteral("star"), {{QStringLiteral("id"), favourite}}).isEmpty()) {
        *error = QStringLiteral("the server took no playlist or favourite");
        return false;
    }
    // Has to come before open(), so that the store is opened with the folders of home in place.
    usePerUserFolders(home);
    PreferenceStore::instance().open();
    const std::unique_ptr<MusicServiceConfig> config =
        storeCurrentSubsonicServer(base, QString::fromLatin1(WalkLibrary::kPassword), QStringLiteral("walk"));
    // a second library, with sections, that the user does not use now (its address answers nothing)
    auto credentials = std::make_shared<ServerCredentials>();
    credentials->username = QString::fromLatin1(WalkLibrary::kUser);
    credentials->password = QString::fromLatin1(WalkLibrary::kPassword);
    ServerConfigOptions options;
    options.id = QStringLiteral("J1");
    options.nickname = QString::fromUtf8(WalkLibrary::kSecondLibrary);
    options.sections = QList<MSSection>{{QStringLiteral("music"), QStringLiteral("music"), QStringLiteral("Music"), false, {}},
                                        {QStringLiteral("talks"), QStringLiteral("music"), QString::fromUtf8(WalkLibrary::kSecondSection),
                                         false, {}}};
    // Matches the key of the first section above, which leaves the second one present but not
    // selected.
    options.selectedSectionKey = QStringLiteral("music");
    config->putServer(ServerConfig::create(MusicServerType::jellyfin, {HostInfo{QStringLiteral("http://127.0.0.1:9/"), true}},
                                           {credentials}, options));
    // Serialised after putServer, so the stored text holds both servers.
    PreferenceStore::instance().setText(QStringLiteral("music_server"),
                                        QString::fromUtf8(QJsonDocument(config->toJson(JsonForm::stored)).toJson(QJsonDocument::Compact)));
    PreferenceStore::instance().close();
    return true;
}

} // namespace velorin::test
