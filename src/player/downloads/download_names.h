#pragma once

#include "database/download_task_store.h"
#include "database/song_row.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <string_view>

namespace velorin {

// "songs" in the application-support folder: where downloads go until the user picks a folder.
QString defaultDownloadFolder();
// The chosen download folder, or the default one.
QString currentDownloadFolder();

// The file title of a song: its artists joined with "/", " - ", its title; a song with a path
// takes the path's file name without its extension (the download gets the format's own).
QString downloadTitleOf(const SongRow& song);
// The two halves of that rule: the path's file name without its extension, which is what
// follows the last "." when that is the song's suffix or looks like an extension (none for an
// empty path or one whose only "/" leads), and "<artists joined with /> - <title>".
std::optional<QStringView> fileTitleOfPath(QStringView path, QStringView suffix);
std::optional<std::string_view> fileTitleOfPath(std::string_view utf8Path, std::string_view utf8Suffix);
QString artistTitleName(const QStringList& artists, const QString& title);

// The queue row of a song at a quality: the song's own suffix for lossless, else the transcode format.
DownloadTask downloadTaskFromSong(const SongRow& song, AudioQuality quality, AudioFormat transcodeFormat,
                                  const QDateTime& now);

// The first free "<folder>/<title>.<suffix>", then "<title> (2).<suffix>" and so on. The title
// is cleaned into one file-name component (a server cannot climb out of the folder or hide the
// file) and the suffix into [A-Za-z0-9]{1,10}; empty when no path inside the folder results.
// Paths in `claimed` count as taken (files other downloads are writing).
QString uniqueDownloadPath(const QString& folder, const QString& title, const QString& suffix,
                           const QStringList& claimed = {});
// The candidate of that rule with this number (1: none); empty as above.
QString numberedDownloadPath(const QString& folder, const QString& title, const QString& suffix, int number);

} // namespace velorin
