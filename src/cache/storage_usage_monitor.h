#pragma once

#include "cache/storage_usage.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

namespace velorin {

// The process's current StorageUsage, measured again every 300 s and after each cleaning.
class StorageUsageMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 300 * 1000;

    explicit StorageUsageMonitor(QObject* parent = nullptr);
    static StorageUsageMonitor& instance();

    const StorageUsage& current() const { return m_usage; }
    // Measures, replaces the record and schedules the next run; a measurement that fails keeps
    // the previous record and schedules none.
    QCoro::Task<> computeStorageUsage();
    bool hasPendingRun() const { return m_timer.isActive(); }

signals:
    void usageChanged();

private:
    StorageUsage m_usage;
    QTimer m_timer;
};

} // namespace velorin
