#pragma once

#include "database/song_row.h"

#include <QList>
#include <QString>

namespace velorin {

// The m3u text of a playlist: "#EXTM3U", "#PLAYLIST:<name>", then per song
// "#EXTINF:<seconds>,<artists joined by "/"> - <title>" and its path when it has one; lines
// joined by LF, none after the last.
QString m3uText(const QString& playlistName, const QList<SongRow>& songs);

// Writes m3uText as UTF-8 without BOM to `path`, creating or truncating it; false (logged) on
// any failure.
bool writeM3uFile(const QString& playlistName, const QString& path, const QList<SongRow>& songs);

} // namespace velorin
