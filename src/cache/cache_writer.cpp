#include "cache/cache_writer.h"

#include "base/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace velorin {
namespace {

// No audio container starts with "<" or "{" (ID3, frame sync, fLaC, OggS, RIFF, ftyp...);
// an XML or JSON error page does, after optional white space or a byte-order mark.
bool looksLikeTextBody(QByteArray head)
{
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    head = head.trimmed();
    return head.startsWith('<') || head.startsWith('{');
}

// Paths held by a writer; read by the cache trimming and written from the owner's thread.
std::mutex& activeLock()
{
    static std::mutex lock;
    return lock;
}

QSet<QString>& activePaths()
{
    static QSet<QString> paths;
    return paths;
}

QString keyFor(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void releasePath(const QString& key)
{
    std::lock_guard lock(activeLock());
    activePaths().remove(key);
}

void removeBoth(const QString& path)
{
    QFile::remove(path);
    QFile::remove(cacheMarkerPath(path));
}

} // namespace

QString cacheMarkerPath(const QString& cachePath)
{
    return cachePath + QStringLiteral(".caching");
}

// The writer thread and what it shares with the owner. Callbacks go back to the owner's
// thread through `context`, which lives there.
struct CacheWriter::Worker {
    static constexpr qsizetype kHeadBytes = 16;
    // A stream that trickles in is written in gathered pieces: the thread wakes for the disk
    // once this much waits, or this long after the first piece of it came, not for every piece.
    static constexpr qint64 kGatherBytes = 256 * 1024;
    static constexpr auto kGatherTime = std::chrono::seconds(1);
    // Pieces below this size are copied into one buffer of the writer's own while they wait:
    // the disk then gets one write for many, and the receiver's buffer is free again at once
    // instead of waiting here for up to kGatherTime.
    static constexpr qsizetype kCopyBelow = 64 * 1024;

    QFile file;
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable room; // the queue shrank, or the writer stopped
    std::deque<QByteArray> queue;
    qint64 queued = 0;
    qint64 accepted = 0;
    bool failed = false;
    bool stop = false;   // abandon: drop the queue
    bool finish = false; // commit: write the queue, then close
    qint64 lowWater = -1;
    std::function<void()> drained;
    std::function<void(bool)> done;
    std::unique_ptr<QObject> context;
    std::thread thread;
    QByteArray head; // the file's first bytes, to tell an audio file from a server's error page
    std::chrono::steady_clock::time_point oldest; // when the queue last stopped being empty
    bool ownTail = false; // the queue's last buffer is the writer's own, gathering small pieces

    // With `lock` held.
    bool take(const QByteArray& chunk)
    {
        if (failed || stop || finish)
            return false;
        if (chunk.isEmpty())
            return true;
        if (queue.empty())
            oldest = std::chrono::steady_clock::now();
        if (chunk.size() >= kCopyBelow) {
            queue.push_back(chunk);
            ownTail = false;
        } else {
            if (!ownTail || queue.back().size() + chunk.size() > kGatherBytes) {
                queue.emplace_back().reserve(kGatherBytes);
                ownTail = true;
            }
            queue.back().append(chunk);
        }
        queued += chunk.size();
        accepted += chunk.size();
        return true;
    }

    void post(std::function<void()> f)
    {
        QMetaObject::invokeMethod(context.get(), std::move(f), Qt::QueuedConnection);
    }

    void run()
    {
        for (;;) {
            std::deque<QByteArray> batch;
            {
                std::unique_lock guard(lock);
                wake.wait(guard, [this] { return stop || finish || !queue.empty(); });
                if (stop)
                    return;
                if (queue.empty())
                    break; // finishing and everything is written
                wake.wait_until(guard, oldest + kGatherTime, [this] { return stop || finish || queued >= kGatherBytes; });
                if (stop)
                    return;
                // All that waits goes in one go; what comes meanwhile starts the next gathering.
                batch.swap(queue);
                ownTail = false;
            }
            while (!batch.empty()) {
                QByteArray chunk = std::move(batch.front());
                batch.pop_front();
                if (head.size() < kHeadBytes)
                    head += chunk.left(kHeadBytes - head.size());
                const bool ok = failed || file.write(chunk) == chunk.size();
                std::function<void()> notify;
                bool stopped = false;
                {
                    std::lock_guard guard(lock);
                    failed = failed || !ok;
                    queued -= chunk.size();
                    if (drained && queued <= lowWater)
                        notify = std::exchange(drained, nullptr);
                    stopped = stop;
                }
                room.notify_all();
                chunk.clear(); // the player's socket may hold the last reference
                if (notify)
                    post(std::move(notify));
                if (stopped)
                    return;
            }
        }
        const bool flushed = !failed && file.flush();
        file.close();
        bool ok = flushed && file.error() == QFileDevice::NoError;
        const QString path = file.fileName();
        // A server may answer a stream with 200 and an XML or JSON error: that is no song.
        const bool notAudio = ok && looksLikeTextBody(head);
        ok = ok && !notAudio;
        if (ok)
            ok = QFile::remove(cacheMarkerPath(path)) || !QFile::exists(cacheMarkerPath(path));
        if (!ok)
            removeBoth(path);
        post([this, ok, notAudio] {
            if (notAudio)
                logWarning(QStringLiteral("缓存失败：") + QStringLiteral("the body is not audio, not kept: ") + file.fileName());
            releasePath(file.fileName());
            auto callback = std::move(done);
            thread.join(); // it has returned by now
            // The context is running this call, so it goes later; the worker goes now.
            context.release()->deleteLater();
            std::shared_ptr<Worker> self = std::move(keepAlive);
            self.reset();
            if (callback)
                callback(ok);
        });
    }

    std::shared_ptr<Worker> keepAlive; // set while a commit runs without its CacheWriter
};

CacheWriter::CacheWriter(QString path) : m_path(std::move(path)), m_worker(std::make_shared<Worker>())
{
    m_worker->file.setFileName(m_path);
    m_worker->context = std::make_unique<QObject>();
}

CacheWriter::~CacheWriter()
{
    if (!m_worker)
        return; // handed to a commit
    {
        std::lock_guard guard(m_worker->lock);
        m_worker->stop = true;
    }
    m_worker->wake.notify_one();
    m_worker->room.notify_all();
    if (m_worker->thread.joinable())
        m_worker->thread.join();
    m_worker->file.close();
    removeBoth(m_path);
    releasePath(m_path);
}

std::unique_ptr<CacheWriter> CacheWriter::tryOpen(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    const QString key = keyFor(path);
    {
        std::lock_guard lock(activeLock());
        if (activePaths().contains(key))
            return nullptr;
        activePaths().insert(key);
    }
    QDir().mkpath(QFileInfo(key).absolutePath());
    QFile marker(cacheMarkerPath(key));
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        releasePath(key);
        return nullptr;
    }
    marker.close();
    std::unique_ptr<CacheWriter> writer(new CacheWriter(key));
    if (!writer->m_worker->file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        logError(QStringLiteral("缓存失败：") + writer->m_worker->file.errorString());
        return nullptr; // the destructor removes the marker and frees the path
    }
    Worker* w = writer->m_worker.get();
    w->thread = std::thread([w] {
        ::pthread_setname_np(::pthread_self(), "cache-writer");
        w->run();
    });
    return writer;
}

bool CacheWriter::isActive(const QString& path)
{
    std::lock_guard lock(activeLock());
    return activePaths().contains(keyFor(path));
}

bool CacheWriter::write(const QByteArray& chunk)
{
    Worker& w = *m_worker;
    {
        std::lock_guard guard(w.lock);
        if (!w.take(chunk))
            return false;
    }
    w.wake.notify_one();
    return true;
}

qint64 CacheWriter::written() const
{
    std::lock_guard guard(m_worker->lock);
    return m_worker->accepted;
}

bool CacheWriter::failed() const
{
    std::lock_guard guard(m_worker->lock);
    return m_worker->failed;
}

namespace {

class WriterSink : public CacheSink {
public:
    explicit WriterSink(std::shared_ptr<CacheWriter::Worker> worker) : m_worker(std::move(worker)) {}

    bool offer(const QByteArray& piece) override
    {
        bool wake = false;
        {
            std::lock_guard guard(m_worker->lock);
            CacheWriter::Worker& w = *m_worker;
            // The writer hears of a first piece (it then sleeps until its time) and of enough.
            const bool first = w.queue.empty();
            if (!w.take(piece))
                return false;
            wake = first || w.queued >= CacheWriter::Worker::kGatherBytes;
        }
        if (wake)
            m_worker->wake.notify_one();
        return true;
    }
    bool waitForRoom(qint64 limit, int timeoutMs) override
    {
        std::unique_lock guard(m_worker->lock);
        auto& w = *m_worker;
        return w.room.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                               [&] { return w.failed || w.stop || w.finish || w.queued <= limit; });
    }

private:
    std::shared_ptr<CacheWriter::Worker> m_worker;
};

} // namespace

std::shared_ptr<CacheSink> CacheWriter::sink() const
{
    return std::make_shared<WriterSink>(m_worker);
}

qint64 CacheWriter::queuedBytes() const
{
    std::lock_guard guard(m_worker->lock);
    return m_worker->queued;
}

void CacheWriter::notifyWhenDrained(qint64 lowWater, std::function<void()> drained)
{
    Worker& w = *m_worker;
    {
        std::lock_guard guard(w.lock);
        if (w.queued > lowWater) {
            w.lowWater = lowWater;
            w.drained = std::move(drained);
            return;
        }
    }
    w.post(std::move(drained));
}

void CacheWriter::commit(std::unique_ptr<CacheWriter> writer, std::function<void(bool ok)> done)
{
    std::shared_ptr<Worker> w = std::move(writer->m_worker);
    writer.reset();
    {
        std::lock_guard guard(w->lock);
        w->done = std::move(done);
        w->drained = nullptr;
        w->keepAlive = w;
        w->finish = true;
    }
    w->wake.notify_one();
}

} // namespace velorin
