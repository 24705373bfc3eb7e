#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace velorin {

// How many songs, albums, artists and playlists the mirror holds for one server section.
struct SectionCounts {
    qint64 songs = 0;
    qint64 albums = 0;
    qint64 artists = 0;
    qint64 playlists = 0;
};

// One round trip to appDatabase; all zero without an open database.
QCoro::Task<SectionCounts> sectionCounts(QString sectionId, QString serverId);

} // namespace velorin
