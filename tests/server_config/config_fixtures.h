#pragma once

#include <QByteArray>

// A stored "music_server" with a Navidrome server of two users and a Plex server in the
// older key names ("plexSections", "selectedPlexSectionKey", text hosts).
QByteArray twoServersJson();
