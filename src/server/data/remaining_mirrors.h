#pragma once

#include "settings/server_enums.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>

namespace velorin {

// A library kept on this computer for a server the settings no longer hold (they were lost
// or set aside): signing in to that server again under its id takes the library up again.
struct RemainingMirror {
    QString serverId;
    MusicServerType kind = MusicServerType::subsonic;
    qint64 songs = 0;
};

// The libraries in appDatabase whose servers are not in `configured`, the largest first; none
// without an open database. Rows of a kind this program does not know are left out.
QCoro::Task<QList<RemainingMirror>> remainingMirrors(QSet<QString> configured);

} // namespace velorin
