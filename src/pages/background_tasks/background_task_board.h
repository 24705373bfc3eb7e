#pragma once

#include "model/background_task_event.h"

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QJSEngine;

namespace velorin {

class RunningBackgroundTasks;

// The default text of each kind of background task, in the text set in force.
QString backgroundTaskLabel(BackgroundTaskType type);

// What the indicator and the panel show of a list of running tasks (newest first).
struct BackgroundTaskRows {
    // The indicator: the last listed (oldest) task that is not the download queue, by its text
    // or its label; empty text when there is none.
    static QString indicatorText(const QList<BackgroundTaskEvent>& tasks);
    static bool indicatorShown(const QList<BackgroundTaskEvent>& tasks);
    // Whether tapping the indicator opens the panel.
    static bool opensPanel(const QList<BackgroundTaskEvent>& tasks);
    // The panel's entries: all of them below two, else all but the whole-sync entry.
    static QList<BackgroundTaskEvent> panelEntries(const QList<BackgroundTaskEvent>& tasks);
    static QString subtitle(const BackgroundTaskEvent& task);
};

// The sidebar's background-task line and the panel it opens, over the app-wide task list.
class BackgroundTaskBoard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool indicatorShown READ indicatorShown NOTIFY changed)
    Q_PROPERTY(QString indicatorText READ indicatorText NOTIFY changed)
    Q_PROPERTY(QString panelTitle READ panelTitle NOTIFY changed)
    // { title, subtitle, active, route } per panel row.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
public:
    explicit BackgroundTaskBoard(RunningBackgroundTasks& tasks, QObject* parent = nullptr);
    static BackgroundTaskBoard& instance();
    static BackgroundTaskBoard* create(QQmlEngine*, QJSEngine*);

    bool indicatorShown() const;
    QString indicatorText() const;
    static QString panelTitle();
    QVariantList rows() const;

    // The indicator was tapped: shows the panel when a listed task belongs there.
    Q_INVOKABLE bool tapIndicator();
    // A panel row was tapped: a row with a route closes the panel and goes there.
    Q_INVOKABLE bool openRow(int row);

    // How the board shows the panel and goes to a route; the program's popup layer and router by default.
    std::function<void()> showPanel;
    std::function<void()> hidePanel;
    std::function<void(const QString&)> goTo;

signals:
    void changed();

private:
    RunningBackgroundTasks& m_tasks;
};

} // namespace velorin
