#pragma once

#include "cache/proxy_upstream.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace velorin {

// The marker that flags a cache file as unfinished: the file's path + ".caching".
QString cacheMarkerPath(const QString& cachePath);

// Writes one audio cache file with its ".caching" marker on a thread of its own, so the
// proxy's loop never waits on the disk. At most one writer exists per path in the process;
// `tryOpen` refuses a second one. The marker is created before the file is truncated and
// removed only after a complete, flushed close; destruction without `commit` deletes both,
// so a cut-off body never looks like a complete file.
class CacheWriter {
public:
    // Above this much queued for the disk, whoever feeds the writer stops reading the
    // network until it has caught up.
    static constexpr qint64 kMaxQueued = 8 * 1024 * 1024;

    ~CacheWriter();
    CacheWriter(const CacheWriter&) = delete;
    CacheWriter& operator=(const CacheWriter&) = delete;

    // Null when another writer holds `path` or the files cannot be created.
    static std::unique_ptr<CacheWriter> tryOpen(const QString& path);
    // Whether a writer holds `path` now (cache trimming spares such files).
    static bool isActive(const QString& path);

    QString path() const { return m_path; }
    // Bytes taken for the disk so far, through `write` or the sink.
    qint64 written() const;
    // A write to the file failed; nothing more is taken.
    bool failed() const;
    // Queues `chunk` for the disk; a large chunk is shared, not copied, and small ones are
    // gathered into one buffer (the caller's is free again at once). False once a write failed.
    bool write(const QByteArray& chunk);
    // The same queue for another thread. It takes nothing once this writer has been
    // destroyed or committed, so `commit` only after that thread has handed everything over.
    std::shared_ptr<CacheSink> sink() const;
    // Bytes queued and not yet on their way to the disk.
    qint64 queuedBytes() const;
    // `drained` runs once on this thread when the queue has fallen to `lowWater` bytes or less.
    void notifyWhenDrained(qint64 lowWater, std::function<void()> drained);

    // Writes what is queued, flushes and closes, then removes the marker; on a write error
    // both files go. `done(ok)` runs on the calling thread afterwards; until then the path
    // stays held.
    static void commit(std::unique_ptr<CacheWriter> writer, std::function<void(bool ok)> done);

    struct Worker;

private:
    explicit CacheWriter(QString path);

    QString m_path;
    std::shared_ptr<Worker> m_worker;
};

} // namespace velorin
