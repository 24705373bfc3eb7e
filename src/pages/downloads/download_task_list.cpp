#include "pages/downloads/download_task_list.h"

#include "pages/downloads/download_task_texts.h"

#include <QSet>

namespace velorin {

int DownloadTaskList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_tasks.size());
}

QVariant DownloadTaskList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_tasks.size())
        return {};
    const DownloadTask& task = m_tasks.at(index.row());
    switch (role) {
    case positionRole: return index.row() + 1;
    case titleRole: return task.title;
    case statusRole: {
        const auto found = m_progress.constFind(task.id);
        const std::optional<DownloadTask> progress = found == m_progress.constEnd() ? std::nullopt : std::optional(*found);
        // the reason a failure was posted with, until the row is read again
        const DownloadTask& latest = progress ? *progress : task;
        return downloadStatusLine(task, progress, DownloadFailure::fromStored(latest.failureKind, latest.failureDetail));
    }
    case taskIdRole: return task.id;
    case canRetryRole: return task.status == DownloadStatus::failed;
    default: return {};
    }
}

QHash<int, QByteArray> DownloadTaskList::roleNames() const
{
    return {{positionRole, "position"}, {titleRole, "title"}, {statusRole, "statusText"}, {taskIdRole, "taskId"}, {canRetryRole, "canRetry"}};
}

void DownloadTaskList::setTasks(QList<DownloadTask> tasks)
{

    // A reset would throw the view back to its top each time a song finishes: rows that stay
    // in the same order are kept, and only the ones that went or came are announced.
    QHash<QString, DownloadStatus> incoming;
    incoming.reserve(tasks.size());
    for (const DownloadTask& task : tasks)
        incoming.insert(task.id, task.status);
    // a reloaded row is its stored state: only the snapshot of a transfer still running says
    // more, or that of one waiting, still pending, for its next try
    for (auto it = m_progress.begin(); it != m_progress.end();) {
        const auto stored = incoming.constFind(it.key());
        const bool running = it->status == DownloadStatus::downloading;
        const bool retrying = it->retryWaiting && stored != incoming.constEnd() && *stored == DownloadStatus::pending;
        if (stored != incoming.constEnd() && (running || retrying))
            ++it;
        else
            it = m_progress.erase(it);
    }
    QStringList kept;
    for (const DownloadTask& task : std::as_const(m_tasks))
        if (incoming.contains(task.id))
            kept.append(task.id);
    QStringList keptInNewOrder;
    for (const DownloadTask& task : std::as_const(tasks))
        if (m_rows.contains(task.id))
            keptInNewOrder.append(task.id);
    if (kept != keptInNewOrder || m_tasks.isEmpty()) {
        beginResetModel();
        m_tasks = std::move(tasks);
        rebuildRows();
        endResetModel();
        return;
    }
    for (int row = int(m_tasks.size()) - 1; row >= 0; --row) {
        if (incoming.contains(m_tasks.at(row).id))
            continue;
        beginRemoveRows({}, row, row);
        m_tasks.removeAt(row);
        endRemoveRows();
    }
    // the kept rows now stand in the new order: what is new goes in at its place, and only the
    // rows whose task changed are redrawn (a finished song reloads the list; telling every row
    // of thousands made each shown row rebuild its texts and cover)
    QList<int> changed;
    for (int row = 0; row < tasks.size(); ++row) {
        if (row < m_tasks.size() && m_tasks.at(row).id == tasks.at(row).id) {
            if (!(m_tasks.at(row) == tasks.at(row))) {
                m_tasks[row] = tasks.at(row);
                changed.append(row);
            }
            continue;
        }
        beginInsertRows({}, row, row);
        m_tasks.insert(row, tasks.at(row));
        endInsertRows();
    }
    rebuildRows();
    for (qsizetype i = 0; i < changed.size();) {
        qsizetype last = i;
        while (last + 1 < changed.size() && changed.at(last + 1) == changed.at(last) + 1)
            ++last;
        emit dataChanged(index(changed.at(i)), index(changed.at(last)));
        i = last + 1;
    }
}

void DownloadTaskList::rebuildRows()
{
    m_rows.clear();
    m_rows.reserve(m_tasks.size());
    for (int i = 0; i < m_tasks.size(); ++i)
        m_rows.insert(m_tasks.at(i).id, i);
}

int DownloadTaskList::rowOf(const QString& id) const
{
    return m_rows.value(id, -1);
}

void DownloadTaskList::setProgress(const DownloadTask& progress)
{
    m_progress.insert(progress.id, progress);
    if (const int row = rowOf(progress.id); row >= 0)
        emit dataChanged(index(row), index(row), {statusRole});
}

void DownloadTaskList::clearProgress()
{
    m_progress.clear();
    refreshTexts();
}

void DownloadTaskList::refreshTexts()
{
    if (!m_tasks.isEmpty())
        emit dataChanged(index(0), index(int(m_tasks.size()) - 1), {statusRole});
}

} // namespace velorin
