#pragma once

#include "integration_supysonic/supysonic_server.h"

#include <QString>
#include <QStringList>

namespace velorin::test {

// The library the route walk and the dialog pass open the program on: a real Subsonic server
// (supysonic) with two artists, three albums and three genres, a playlist and a favourite.
struct WalkLibrary {
    static constexpr const char* kUser = "ann";
    static constexpr const char* kPassword = "walk pass";
    static constexpr const char* kPlaylist = "Road trip";
    static constexpr const char* kFavourite = "Morning Tide";

    static QList<SupysonicServer::Track> tracks();
    // Every title of the library, for the pages that list songs.
    static QStringList titles();
};

// Starts the server with the library, adds the playlist and the favourite through its API, and
// writes a profile into the per-user folders of `home` that holds it as the current server.
bool prepareWalkProfile(SupysonicServer& server, const QString& home, QString* error);

} // namespace velorin::test
