#pragma once

#include "app/startup/server_session_watcher.h"

#include <QCoro/QCoroTask>

class QQmlApplicationEngine;
class QQmlEngine;
class QQuickWindow;

namespace velorin {

// The application's names, version, desktop entry and icon, which the servers see in the
// client identity and the desktop uses to match the window. After the application object.
void nameApplication();

// The player service as the program runs it: the playback settings and the queue controller
// with its cover hooks. Before the window starts.
void installProgramPlayers();

// The server session watcher's hooks as the program fills them for its window: playlists, the
// library sync, the connection check, the home reset, the auto-play countdown and the players.
SessionHooks programSessionHooks(QQmlEngine& engine, QQuickWindow& window);

// The window's start: the global start-up, then Main.qml with its shell services, the player
// library load after the first frame, the start-up error and the server session watcher (which
// signs in, starts the players and the library sync). The program and the journey tests both
// start through it.
QCoro::Task<> startProgramWindow(QQmlApplicationEngine& engine);

} // namespace velorin
