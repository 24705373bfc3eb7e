#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace velorin {

// Sets the folder globals and creates the download, background and audio-cache folders.
QCoro::Task<> createCacheFolders();
// Trims the audio cache to its limit and repairs local songs whose cached file has gone.
QCoro::Task<> tidyStoredFiles();

// <temp>/vl_caches, then <temp>/vl_caches/songs and <temp>/vl_caches/assets; no parents are made.
void createTempCacheFolders(const QString& tempFolder);

} // namespace velorin
