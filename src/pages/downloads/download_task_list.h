#pragma once

#include "database/download_task_store.h"
#include "player/downloads/download_failure.h"

#include <QAbstractListModel>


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
    // Rows kept in the same order stay (with their view's place); others come and go one by one.
    void setTasks(QList<DownloadTask> tasks);
    // The latest snapshot of a task's transfer (several download at once); its row shows it.
    void setProgress(const DownloadTask& progress);
    void clearProgress();
    // Every status line again (the text set changed).
    void refreshTexts();

private:
    int rowOf(const QString& id) const;
    void rebuildRows();

    QList<DownloadTask> m_tasks;
    QHash<QString, int> m_rows;
    QHash<QString, DownloadTask> m_progress;
};

} // namespace velorin
