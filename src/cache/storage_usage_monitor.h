#pragma once

#include "cache/storage_usage.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

#include <optional>

namespace velorin {

// The process's current StorageUsage, measured again every 300 s and after each cleaning.
class StorageUsageMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 300 * 1000;

    explicit StorageUsageMonitor(QObject* parent = nullptr);
    static StorageUsageMonitor& instance();

    // None until the first measurement has landed.
    const std::optional<StorageUsage>& current() const { return m_usage; }
    // Measures, replaces the record and schedules the next run; a measurement that fails keeps
    // the previous record and schedules none. Runs may overlap: one that started before the
    // record's own run does not replace it.
    QCoro::Task<> computeStorageUsage();
    bool hasPendingRun() const { return m_timer.isActive(); }

signals:
    void usageChanged();

private:
    std::optional<StorageUsage> m_usage;
    QTimer m_timer;
    quint64 m_runsStarted = 0;
    quint64 m_runShown = 0;
};

} // namespace velorin
