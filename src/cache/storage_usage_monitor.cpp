/*
 * Keeps one shared usage record fresh: a run measures, publishes, then arms a single-shot timer
 * whose timeout starts the next. Overlapping runs are ranked by when they started, not when they
 * finished.
 */
#include "cache/storage_usage_monitor.h"

#include "base/app_paths.h"
#include "base/logging.h"
#include "base/task.h"

#include <QDir>
#include <QPointer>

namespace velorin {

StorageUsageMonitor::StorageUsageMonitor(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { spawn(computeStorageUsage(), QStringLiteral("计算存储空间")); });
}

StorageUsageMonitor& StorageUsageMonitor::instance()
{
    static StorageUsageMonitor* monitor = new StorageUsageMonitor();
    return *monitor;
}

QCoro::Task<> StorageUsageMonitor::computeStorageUsage()
{
    QPointer<StorageUsageMonitor> self(this);
    // This run replaces the scheduled one, which could otherwise fire during the measurement.
    m_timer.stop();
    const quint64 run = ++m_runsStarted;
    const QString support = AppPaths::supportFolder();
    const StorageUsage usage = co_await measureStorageUsage(AppPaths::temporaryFolder(), support,
                                                            QDir(support).filePath(QStringLiteral("songs")));
    // The monitor may be gone after the wait. If run 2 landed first, run 1 is dropped; in the
    // other order both are shown in turn.
    if (!self || run < m_runShown)
        co_return;
    m_runShown = run;
    m_usage = usage;
    logInfo(QStringLiteral("歌曲占用空间: ") + usage.formatSongsSize() + QStringLiteral("，元数据占用空间: ")
            + usage.formatMetadataSize() + QStringLiteral("，系统占用空间: ") + usage.formatOtherSize());
    emit usageChanged();
    m_timer.start();
}

} // namespace velorin
