#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

namespace velorin {

// Asks for a playlist name, then creates the playlist on the current server (adding `songIds`
// when given) or, with a `playlistId`, renames it; the playlist's synchronisation then starts
// and is not waited for.
// Offline or without a server it refuses with a toast. Answers true when the server took it.
QCoro::Task<bool> createOrRenamePlaylist(QString currentName = {}, QString playlistId = {},
                                         QStringList songIds = {});

} // namespace velorin
