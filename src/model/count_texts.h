#pragma once

#include <QString>

namespace velorin {

// A count and its English noun, singular for one: "1 playlist", "0 playlists", "3 playlists".
QString englishCount(qint64 n, const QString& one, const QString& many);

// A number of songs in the text set in force: "1 song", "2 songs", "2 首歌曲".
QString songCountText(qint64 n);

} // namespace velorin
