#pragma once

#include <QString>

#include <optional>

namespace velorin::M3uImportTexts {

// The texts an import shows, in the text set in force.
QString importFailed();
QString importSuccess();
QString noSongFound();
QString matching(qsizetype done, qsizetype all);
QString adding(qsizetype done, qsizetype all);
// Some entries of the file named no stored song.
QString skipped(qsizetype skipped, qsizetype all);
// An import ended half-way by the program's end, at the next start.
QString interruptedFinished(const QString& playlistName);
// `added`: how many of `all` are in the playlist, when the server told.
QString interruptedIncomplete(const QString& playlistName, std::optional<qsizetype> added, qsizetype all);

} // namespace velorin::M3uImportTexts
