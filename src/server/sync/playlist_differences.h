#pragma once

#include "model/playlist.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace velorin {

// Whether the playlists a server lists differ from the section's mirror of them: one listed
// there and not here or the other way round, another song count or change time, or a playlist
// whose stored entries are not as many as its count (an edit or a sync cut off half-way).
QCoro::Task<bool> playlistsDifferFromMirror(QString sectionId, QString serverId, QList<Playlist> listed);

} // namespace velorin
