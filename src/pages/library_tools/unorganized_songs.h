#pragma once

#include "database/song_row.h"

#include <QList>

namespace velorin {

// Pieces of the path split at "/" (backslashes count as "/"); a leading "/" and the file name count.
int pathDepth(const QString& path);
// The songs whose files lie at a folder depth other than the most common one (every depth tied
// for the most songs is common), depth by depth in order of first appearance. Artists with 9
// songs or fewer are not examined; songs without a path never appear.
QList<SongRow> findUnorganizedSongs(const QList<SongRow>& songs);

} // namespace velorin
