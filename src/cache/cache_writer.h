#pragma once

#include <QFile>
#include <QString>

#include <memory>

namespace velorin {

// The marker that flags a cache file as unfinished: the file's path + ".caching".
QString cacheMarkerPath(const QString& cachePath);

// Writes one audio cache file with its ".caching" marker. At most one writer exists per path
// in the process; `tryOpen` refuses a second one. The marker is created before the file is
// truncated and removed only after a complete, flushed close; `abandon` (and destruction
// without `commit`) deletes both, so a cut-off body never looks like a complete file.
class CacheWriter {
public:
    ~CacheWriter();
    CacheWriter(const CacheWriter&) = delete;
    CacheWriter& operator=(const CacheWriter&) = delete;

    // Null when another writer holds `path` or the files cannot be created.
    static std::unique_ptr<CacheWriter> tryOpen(const QString& path);
    // Whether a writer holds `path` now (cache trimming spares such files).
    static bool isActive(const QString& path);

    QString path() const { return m_path; }
    qint64 written() const { return m_written; }
    bool write(const char* data, qint64 size);
    // Flushes and closes; removes the marker. False (and both files deleted) on a write error.
    bool commit();
    void abandon();

private:
    explicit CacheWriter(QString path);
    void release();

    QString m_path;
    QFile m_file;
    qint64 m_written = 0;
    bool m_failed = false;
    bool m_done = false;
};

} // namespace velorin
