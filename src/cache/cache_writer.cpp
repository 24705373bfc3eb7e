#include "cache/cache_writer.h"

#include "base/logging.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace velorin {
namespace {

// Writers live on the UI thread only; the set needs no lock.
QSet<QString>& activePaths()
{
    static QSet<QString> paths;
    return paths;
}

QString keyFor(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

QString cacheMarkerPath(const QString& cachePath)
{
    return cachePath + QStringLiteral(".caching");
}

CacheWriter::CacheWriter(QString path) : m_path(std::move(path)), m_file(m_path) {}

CacheWriter::~CacheWriter()
{
    if (!m_done)
        abandon();
}

std::unique_ptr<CacheWriter> CacheWriter::tryOpen(const QString& path)
{
    const QString key = keyFor(path);
    if (path.isEmpty() || activePaths().contains(key))
        return nullptr;
    QDir().mkpath(QFileInfo(key).absolutePath());
    QFile marker(cacheMarkerPath(key));
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return nullptr;
    marker.close();
    std::unique_ptr<CacheWriter> writer(new CacheWriter(key));
    activePaths().insert(key);
    if (!writer->m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        logError(QStringLiteral("缓存失败：") + writer->m_file.errorString());
        writer->abandon();
        return nullptr;
    }
    return writer;
}

bool CacheWriter::isActive(const QString& path)
{
    return activePaths().contains(keyFor(path));
}

bool CacheWriter::write(const char* data, qint64 size)
{
    if (m_failed || m_done)
        return false;
    if (m_file.write(data, size) != size) {
        m_failed = true;
        return false;
    }
    m_written += size;
    return true;
}

bool CacheWriter::commit()
{
    if (m_done)
        return false;
    const bool flushed = !m_failed && m_file.flush();
    m_file.close();
    if (!flushed || m_file.error() != QFileDevice::NoError) {
        abandon();
        return false;
    }
    QFile::remove(cacheMarkerPath(m_path));
    release();
    return true;
}

void CacheWriter::abandon()
{
    if (m_done)
        return;
    m_file.close();
    QFile::remove(m_path);
    QFile::remove(cacheMarkerPath(m_path));
    release();
}

void CacheWriter::release()
{
    m_done = true;
    activePaths().remove(m_path);
}

} // namespace velorin
