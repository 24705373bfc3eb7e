#pragma once

#include "integration_supysonic/supysonic_server.h"

#include <QString>
#include <QStringList>

namespace velorin::test {

// The library the route walk and the dialog pass open the program on: a real Subsonic server
// (supysonic) with two artists, three albums and three genres, a playlist, a favourite and a
// song with a lyric; and a second library, not in use.
struct WalkLibrary {
    static constexpr const char* kUser = "ann";
    static constexpr const char* kPassword = "walk pass";
    static constexpr const char* kPlaylist = "Road trip";
    static constexpr const char* kFavourite = "Morning Tide";
    // The synchronised lyric the server holds for "Morning Tide" (the only song with one).
    static constexpr const char* kLyricLine = "First light on the water";
    static constexpr const char* kSecondLyricLine = "Boats lean into the wind";
    // A Jellyfin library beside it, not in use, with two sections.
    static constexpr const char* kSecondLibrary = "Home Jellyfin";
    static constexpr const char* kSecondSection = "Talks";

    static QList<SupysonicServer::Track> tracks();
    // Every title of the library, for the pages that list songs.
    static QStringList titles();
};

// Starts the server with the library, adds the playlist and the favourite through its API, and
// writes a profile into the per-user folders of `home` that holds it as the current server.
bool prepareWalkProfile(SupysonicServer& server, const QString& home, QString* error);

} // namespace velorin::test
