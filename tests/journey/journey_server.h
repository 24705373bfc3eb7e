#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace velorin::test {

// What the journey knows of the server a user signs in to, handed from the test to the program
// run it starts.
inline const QString kStopServerFile = QStringLiteral("stop-server");
inline const QString kServerStoppedFile = QStringLiteral("server-stopped");
// A run that started offline asks for the network (kNetworkWantedFile); the test gives the
// program's host a default route and says so (kNetworkBackFile).
inline const QString kNetworkWantedFile = QStringLiteral("network-wanted");
inline const QString kNetworkBackFile = QStringLiteral("network-back");

struct JourneyServer {
    QString kindEntry;   // the kind list's entry: "Subsonic", "Jellyfin"
    QString url;
    QString username;
    QString password;
    QStringList titles;  // every song title of the library
    QString albumTitle;  // an album and the titles of its songs
    QStringList albumSongs;
    QString accentedTitle;  // a song title with an accented letter; empty when the library has none
    QString keyword;        // a search that finds two songs or more
    bool hasCovers = false;  // the songs have cover pictures
    // The test stops the server when the run asks (kStopServerFile) and says so (kServerStoppedFile).
    bool stoppable = false;
    QString gainedAlbum;     // an album the server gained since the last run; empty for none
    QStringList gainedTitles;  // the titles of its songs
    // The next run starts without a route to the server until the run asks for the network.
    bool nextRunOffline = false;
    // The server's own files of albumTitle's songs: what its downloads must equal byte for byte.
    QStringList albumFiles;
    // A second server the user adds and switches to while the album's downloads wait; empty for none.
    QString otherKindEntry;
    QString otherUrl;
    QString otherUsername;
    QString otherPassword;

    QJsonObject toJson() const;
    static JourneyServer fromJson(const QJsonObject& json);
    // A Subsonic server the user signs in to by the kind list's "Subsonic", with these songs.
    static JourneyServer subsonic(const QString& url, const QString& username, const QString& password,
                                  const QStringList& titles);
};

} // namespace velorin::test
