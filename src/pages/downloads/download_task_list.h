#pragma once

#include "database/download_task_store.h"
#include "player/downloads/download_failure.h"

#include <QAbstractListModel>

#include <functional>
#include <optional>

namespace velorin {

// The rows of the download page; a progress snapshot redraws only the row of its task.
class DownloadTaskList : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { positionRole = Qt::UserRole + 1, titleRole, statusRole, taskIdRole, canRetryRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<DownloadTask>& tasks() const { return m_tasks; }
    const std::optional<DownloadTask>& progressTask() const { return m_progress; }
    // Rows kept in the same order stay (with their view's place); others come and go one by one.
    void setTasks(QList<DownloadTask> tasks);
    void setProgress(std::optional<DownloadTask> progress);
    // Where the reason of a failed task is read.
    void setFailureSource(std::function<DownloadFailure(const QString& taskId)> failureOf) { m_failureOf = std::move(failureOf); }
    // Every status line again (the text set changed).
    void refreshTexts();

private:
    int rowOf(const QString& id) const;
    void rebuildRows();

    QList<DownloadTask> m_tasks;
    QHash<QString, int> m_rows;
    std::optional<DownloadTask> m_progress;
    std::function<DownloadFailure(const QString&)> m_failureOf;
};

} // namespace velorin
