#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

namespace velorin {

// Bytes the program keeps on disk, in three parts.
struct StorageUsage {
    qint64 songs = 0;     // the audio cache (vl_caches/songs of the temporary folder)
    qint64 metadata = 0;  // the image cache (vl_caches/assets of the temporary folder)
    qint64 other = 0;     // the rest of the application-support folder, downloads excluded

    QString formatSongsSize() const;
    QString formatMetadataSize() const;
    QString formatOtherSize() const;
};

// Whole-percent shares: the songs' and the metadata's each rounded up, the rest "other" (all of
// it when nothing is stored), never below 0. The two rounded shares can leave "other" less than
// its true share, and together pass 100 by a point.
struct StorageShares {
    int songs = 0;
    int metadata = 0;
    int other = 100;
};
StorageShares storageSharesOf(const StorageUsage& usage);

// Measures off the UI thread: the two cache folders of `temporaryFolder`, and every file of
// `supportFolder` outside `downloadFolder`.
QCoro::Task<StorageUsage> measureStorageUsage(QString temporaryFolder, QString supportFolder, QString downloadFolder);

// Deletes every file, recursively, of vl_caches/<name> under `temporaryFolder` for each name in
// order; a missing folder ends the cleaning. The files of the song `sparedSongId` (by the id in
// their names: the song, its marker and its pre-cache file) and the files a proxy writer holds
// stay; a file that cannot be deleted is logged and skipped. Answers the number of files deleted.
QCoro::Task<int> cleanCacheFolders(QString temporaryFolder, QStringList names, QString sparedSongId = {});

} // namespace velorin
