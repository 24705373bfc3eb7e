#pragma once

#include "model/background_task_event.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velorin {

class HomeModel;
class RunningBackgroundTasks;

// The loading label at the right end of the TV tab bar: home sections still loading, or a
// background task other than the download queue and the data load.
class HomeLoadingIndicatorState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
public:
    explicit HomeLoadingIndicatorState(QObject* parent = nullptr);
    HomeLoadingIndicatorState(HomeModel* model, RunningBackgroundTasks* tasks, QObject* parent = nullptr);

    // The label for these running tasks (newest first) and loads; none: the indicator hides.
    static std::optional<QString> labelFor(const QList<BackgroundTaskEvent>& tasks, int loadingCount);

    bool shown() const { return m_label.has_value(); }
    QString label() const { return m_label.value_or(QString()); }

signals:
    void changed();

private:
    void attach(HomeModel* model, RunningBackgroundTasks* tasks);
    void update();

    QPointer<HomeModel> m_model;
    QPointer<RunningBackgroundTasks> m_tasks;
    std::optional<QString> m_label;
};

} // namespace velorin
