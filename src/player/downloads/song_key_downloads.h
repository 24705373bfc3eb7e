#pragma once

#include "model/enums.h"
#include "settings/server_enums.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QStringList>

namespace velorin {

// Queues the songs of these row keys, in their order: one statement on the database's thread
// reads what a task needs of each song (title, artists, path, suffix) and writes the rows, so a
// whole library selected is never held as songs. Songs already downloaded and keys no song has
// any more are skipped. Answers how many tasks were handed to the table.
QCoro::Task<int> queueDownloadsOfSongKeys(QStringList songKeys, AudioQuality quality, AudioFormat transcodeFormat,
                                          QDateTime now);

} // namespace velorin
