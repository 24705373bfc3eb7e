#pragma once

#include <QString>
#include <QStringList>

// Event records of the shell that carry only plain values. Records with richer fields are
// defined next to the code that posts them (database rows, cache, server configuration).
namespace velorin {

// state is the lifecycle text, as in "AppLifecycleState.resumed".
struct AppLifecycleEvent { QString state; };
struct ThemeChangedEvent {};
struct SettingsChangedEvent {};
struct VolumeChangedEvent {};
struct SleepTimerTickEvent {};
struct SongListChangedEvent {};
struct SuggestionsRefreshedEvent {};
// hasCurrentServer: true when a current server remains after the change.
struct ServerChangedEvent { bool hasCurrentServer = false; };
// isMainLine: true when the main line is in use.
struct ServerLineChangedEvent { bool isMainLine = true; };
struct SongsDeletedEvent { QStringList songIds; };
// A page let go of much of what it held (a search's songs, read for its list, replaced by the
// rows it keeps): freed memory can be handed back.
struct ContentLetGoEvent {};

} // namespace velorin
