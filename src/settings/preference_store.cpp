/*
 * Keeps the preferences as one JSON object in memory and mirrors it to a file. open() fills
 * m_values, the getters read only from it, and the setters change it and call scheduleWrite(), so
 * a burst of changes shares one writeNow(). writeNow() turns the object into bytes on the caller's
 * thread and hands them to a one-thread pool, so the worker never touches m_values. A failed write
 * comes back to the store's own thread as a log line. Nothing here takes a lock, so the store has
 * to be used from the thread it lives on.
 */
#include "settings/preference_store.h"

#include "base/app_paths.h"
#include "base/logging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMetaObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>

#include <cmath>

namespace velorin {
namespace {

// Writes the whole file through a temporary file that is synced and renamed over the old one.
QString writeAtomically(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // A short write counts as a failure. Only commit() replaces the old file, so leaving here
    // keeps the previous settings.
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    // A null string means success; the job in writeNow() reports anything else.
    return {};
}

// A save cut short (the program killed while writing) leaves the save's temporary file,
// "<name>.XXXXXX", beside the settings; nothing else ever finishes or removes it.
void removeUnfinishedSaves(const QString& path)
{
    const QFileInfo info(path);
    const QDir folder = info.absoluteDir();
    // The listing below also catches the ".broken-" backups made by open(). This pattern spares
    // them: "preferences.json.a1B2c3" matches, while a backup's suffix is longer and contains
    // hyphens.
    const QRegularExpression temporary(QStringLiteral("^") + QRegularExpression::escape(info.fileName())
                                       + QStringLiteral("\\.[A-Za-z0-9]{6}$"));
    const QStringList names = folder.entryList({info.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    for (const QString& name : names)
        if (temporary.match(name).hasMatch() && QFile::remove(folder.filePath(name)))
            logInfo(QStringLiteral("已删除未完成的配置文件: ") + name);
}

} // namespace

PreferenceStore::PreferenceStore(QObject* parent) : QObject(parent)
{
    m_writer.setMaxThreadCount(1);
}

PreferenceStore::~PreferenceStore()
{
    flush();
}

PreferenceStore& PreferenceStore::instance()
{
    static PreferenceStore store;
    return store;
}

QString PreferenceStore::defaultFilePath()
{
    return QDir(AppPaths::supportFolder()).filePath(QStringLiteral("preferences.json"));
}

void PreferenceStore::open(const QString& filePath)
{
    // Pending changes must go out under the old m_path before it is replaced.
    close();
    m_path = filePath;
    m_backupPath.clear();
    m_open = true;
    // close() has waited for this store's jobs, so a match is not one of its own writes in
    // progress.
    removeUnfinishedSaves(filePath);

    // A missing file is a normal first start: the store stays open and empty, and the first change
    // creates the file.
    QFile file(filePath);
    if (!file.exists())
        return;

    QString reason;
    if (!file.open(QIODevice::ReadOnly)) {
        reason = file.errorString();
    } else {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        file.close();
        if (error.error != QJsonParseError::NoError)
            reason = error.errorString() + QStringLiteral(" @") + QString::number(error.offset);
        else if (!doc.isObject())
            reason = QStringLiteral("not a JSON object");
        else
            m_values = doc.object();
    }
    if (reason.isEmpty())
        return;

    // Keep the damaged file for the user instead of overwriting it with the defaults.
    const QString backup = filePath + QStringLiteral(".broken-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    if (QFile::rename(filePath, backup)) {
        m_backupPath = backup;
        logError(QStringLiteral("配置文件无法读取（%1），已备份为 %2，使用默认设置").arg(reason, backup));
    } else {
        logError(QStringLiteral("配置文件无法读取（%1），备份失败，使用默认设置").arg(reason));
    }
}

void PreferenceStore::close()
{
    if (!m_open)
        return;
    // This comes before m_open is cleared, because flush() writes pending changes only while the
    // store is open.
    flush();
    m_open = false;
    m_values = QJsonObject();
}

bool PreferenceStore::contains(const QString& key) const
{
    return m_open && m_values.contains(key);
}

std::optional<QString> PreferenceStore::text(const QString& key) const
{
    if (!m_open)
        return std::nullopt;
    const QJsonValue v = m_values.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<qint64> PreferenceStore::integer(const QString& key) const
{
    if (!m_open)
        return std::nullopt;
    const QJsonValue v = m_values.value(key);
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // 3.0 gives 3, while 3.5 gives none. The limit is 2^53, beyond which a double can no longer
    // hold every whole number.
    if (std::floor(d) != d || std::abs(d) > 9007199254740992.0)
        return std::nullopt;
    return static_cast<qint64>(d);
}

void PreferenceStore::setText(const QString& key, const QString& value)
{
    if (!m_open)
        return;
    m_values.insert(key, value);
    scheduleWrite();
}

void PreferenceStore::setInteger(const QString& key, qint64 value)
{
    if (!m_open)
        return;
    m_values.insert(key, static_cast<double>(value));
    scheduleWrite();
}

void PreferenceStore::remove(const QString& key)
{
    // Removing an absent key changes nothing, so it causes no write.
    if (!m_open || !m_values.contains(key))
        return;
    m_values.remove(key);
    scheduleWrite();
}

void PreferenceStore::scheduleWrite()
{
    // Changes made in one turn of the event loop become one write.
    if (m_writeScheduled)
        return;
    m_writeScheduled = true;
    // The flag is tested again because flush() may have written the change before this timer
    // fires.
    QTimer::singleShot(0, this, [this] {
        if (m_writeScheduled)
            writeNow();
    });
}

void PreferenceStore::writeNow()
{
    // Cleared before the snapshot is taken, so a later change schedules a write of its own.
    m_writeScheduled = false;
    const QByteArray bytes = QJsonDocument(m_values).toJson(QJsonDocument::Indented);
    const QString path = m_path;
    // The destructor waits for the pool, so `this` outlives every job.
    m_writer.start([this, bytes, path] {
        const QString error = writeAtomically(path, bytes);
        if (!error.isEmpty())
            QMetaObject::invokeMethod(this, [this, error] { reportWriteFailure(error); }, Qt::QueuedConnection);
    });
}

void PreferenceStore::reportWriteFailure(const QString& error)
{
    logError(QStringLiteral("配置文件写入失败: ") + error);
}

void PreferenceStore::flush()
{
    // A change still waiting for its timer is queued now; the wait then covers it and the jobs
    // started earlier.
    if (m_open && m_writeScheduled)
        writeNow();
    m_writer.waitForDone();
}

} // namespace velorin
