#pragma once

#include "base/event_bus.h"
#include "model/background_task_event.h"

#include <QList>
#include <QObject>

namespace velorin {

// The background tasks in progress, newest first, at most one per task type.
class RunningBackgroundTasks : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString firstText READ firstText NOTIFY changed)
public:
    explicit RunningBackgroundTasks(EventBus& bus, QObject* parent = nullptr);

    // The process's list, made at its first use.
    static RunningBackgroundTasks& instance();

    const QList<BackgroundTaskEvent>& tasks() const { return m_tasks; }
    QString firstText() const { return m_tasks.isEmpty() ? QString() : m_tasks.first().text; }

    // A task of the event's type leaves the list; a running one goes to the front.
    void apply(const BackgroundTaskEvent& event);

signals:
    // Once per event, even when the list did not change.
    void changed();

private:
    QList<BackgroundTaskEvent> m_tasks;
    Subscription m_subscription;
};

} // namespace velorin
