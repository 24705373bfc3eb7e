#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

namespace velorin {

// The audio cache folder: <temporary folder>/vl_caches/songs, one file per song.
QString audioCacheFolder();

// Trims the audio cache when its files add up to at least `downloadLimitGb` × 2^30 bytes:
// files go oldest first (by modification time, which for a cache file is when its writing
// ended) until at least a third of the limit is freed. Files a proxy writer holds are
// spared. Answers the bytes freed. A file that cannot be deleted ends the run with an error.
// The caller passes `downloadLimit` of the transform settings.
QCoro::Task<qint64> enforceAudioCacheLimit(int downloadLimitGb, QString folder = audioCacheFolder());

// Keeps the files of the five songs whose newest file is most recent, deleting every file
// (song, marker, ".temp") of the others. Used while streamed songs are not saved.
QCoro::Task<> trimSongCache(QString folder = audioCacheFolder());

// One playable file of the audio cache, as the local-music listing shows it.
struct CachedSongFile {
    QString path;
    QString songId; // the song's row id (decoded from the text before the first ".")
    QString suffix; // text after the last "."
    qint64 size = 0;
    QDateTime modified;
};

// The files directly in the cache folder that can be listed as local songs: at least one
// byte, not ".mime" or ".part", and not unfinished (no ".caching" marker, no active writer).
QList<CachedSongFile> listCachedSongFiles(const QString& folder = audioCacheFolder());

// Total bytes of the files under `folder`, recursively.
qint64 folderSize(const QString& folder);

} // namespace velorin
