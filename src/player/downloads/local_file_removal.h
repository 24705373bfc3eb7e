#pragma once

#include <QString>
#include <QStringList>

namespace velorin {

// The folders whose audio files the program may delete: the audio cache's "songs" folder,
// the default download folder and the chosen one.
QStringList ownAudioFolders();

enum class FileRemoval { removed, missing, refused, failed };

// Deletes the file at `path` only when, with symbolic links followed, it lies inside one of
// `folders`; a stored path is outside text and must not reach anything else on the disk.
FileRemoval removeOwnedFile(const QString& path, const QStringList& folders);

} // namespace velorin
