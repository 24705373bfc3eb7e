#pragma once

#include "database/song_row.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace velorin {

// The stored songs of one server section an m3u entry names: by exact path, or by exact title
// (and, with an artist, an artist text that is one whole name or a run of neighbouring names
// of the stored "/a/b/" form). Every value is a bound argument; LIKE wildcards in the artist
// are escaped. Rows in the order the database returns them.
QCoro::Task<QList<SongRow>> findSongsForM3uEntry(QString serverId, QString sectionId, std::optional<QString> path,
                                                 std::optional<QString> artist, QString title);

// `text` with "\", "%" and "_" escaped for LIKE … ESCAPE '\'.
QString escapeLikePattern(const QString& text);

} // namespace velorin
