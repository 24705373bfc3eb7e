#pragma once

#include "base/event_bus.h"
#include "pages/downloads/download_task_list.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace velorin {

class DownloadManager;

// What the download page reaches around it; the defaults are the program's own.
struct DownloadManageEnvironment {
    std::function<DownloadManager*()> manager;
    std::function<QCoro::Task<QList<DownloadTask>>()> loadTasks;
    std::function<void(const QString&)> showPlainToast;
    EventBus* bus = nullptr;

    static DownloadManageEnvironment programDefaults();
};

// Route "downloads": the rows of the download queue, paused, resumed and removed one by one
// or all at once. It reloads on each announcement of the queue and redraws on progress.
class DownloadManageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title CONSTANT)
    // Told only when they change: the command bar makes its buttons again on each change, and a
    // click on one that goes meanwhile is lost (songs finish and reload the list all the time).
    Q_PROPERTY(QString toggleAllText READ toggleAllText NOTIFY anyActiveChanged)
    Q_PROPERTY(bool anyActive READ anyActive NOTIFY anyActiveChanged)
    Q_PROPERTY(QString cancelAllText READ cancelAllText CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    Q_PROPERTY(QString retryText READ retryText CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY tasksChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY tasksChanged)
    Q_PROPERTY(QAbstractItemModel* tasks READ taskModel CONSTANT)
public:
    explicit DownloadManageController(QObject* parent = nullptr);
    explicit DownloadManageController(DownloadManageEnvironment environment, QObject* parent = nullptr);
    ~DownloadManageController() override;

    static QString title();
    QString toggleAllText() const;
    bool anyActive() const;
    static QString cancelAllText();
    static QString emptyText();
    static QString retryText();
    bool empty() const { return m_list.tasks().isEmpty(); }
    bool loaded() const { return m_loaded; }
    QAbstractItemModel* taskModel() { return &m_list; }
    DownloadTaskList& list() { return m_list; }

    Q_INVOKABLE void start();
    QCoro::Task<> reloadDownloadTasks();
    // Tapping a row pauses an active task and resumes any other; a failed row's retry button resumes it.
    Q_INVOKABLE void toggleTask(int row);
    Q_INVOKABLE void deleteTask(int row);
    Q_INVOKABLE void toggleAll();
    Q_INVOKABLE void cancelAll();
    QCoro::Task<> toggleTaskAt(int row);
    QCoro::Task<> deleteTaskAt(int row);
    QCoro::Task<> toggleAllTasks();
    QCoro::Task<> cancelAllTasks();

signals:
    void tasksChanged();
    void anyActiveChanged();

private:
    DownloadManageEnvironment m_env;
    DownloadTaskList m_list;
    bool m_loaded = false;
    Subscription m_announcements;
    Subscription m_progress;
};

} // namespace velorin
