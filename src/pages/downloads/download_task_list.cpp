#include "pages/downloads/download_task_list.h"

#include "pages/downloads/download_task_texts.h"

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
    case statusRole: return downloadStatusLine(task, m_progress);
    case taskIdRole: return task.id;
    default: return {};
    }
}

QHash<int, QByteArray> DownloadTaskList::roleNames() const
{
    return {{positionRole, "position"}, {titleRole, "title"}, {statusRole, "statusText"}, {taskIdRole, "taskId"}};
}

void DownloadTaskList::setTasks(QList<DownloadTask> tasks)
{
    beginResetModel();
    m_tasks = std::move(tasks);
    m_rows.clear();
    for (int i = 0; i < m_tasks.size(); ++i)
        m_rows.insert(m_tasks.at(i).id, i);
    endResetModel();
}

int DownloadTaskList::rowOf(const QString& id) const
{
    return m_rows.value(id, -1);
}

void DownloadTaskList::setProgress(std::optional<DownloadTask> progress)
{
    const int before = m_progress ? rowOf(m_progress->id) : -1;
    m_progress = std::move(progress);
    const int after = m_progress ? rowOf(m_progress->id) : -1;
    for (int row : {before, after}) {
        if (row >= 0)
            emit dataChanged(index(row), index(row), {statusRole});
        if (before == after)
            break;
    }
}

void DownloadTaskList::refreshTexts()
{
    if (!m_tasks.isEmpty())
        emit dataChanged(index(0), index(int(m_tasks.size()) - 1), {statusRole});
}

} // namespace velorin
