/*
 * Keeps the text of a loading indicator in step with running background tasks and the home model's
 * loading count. Both constructors go through attach(), which connects the two sources to
 * update(); that recomputes the label with labelFor() and emits changed() only when it differs.
 */
#include "home_loading_indicator.h"

#include "app/models/running_background_tasks.h"
#include "app/shell/shell_context.h"
#include "model/app_localizations.h"
#include "pages/background_tasks/background_task_board.h"
#include "pages/home/home_model.h"

namespace velorin {

HomeLoadingIndicatorState::HomeLoadingIndicatorState(QObject* parent)
    : QObject(parent)
{
    attach(qobject_cast<HomeModel*>(ShellContext::instance().models().home()), &RunningBackgroundTasks::instance());
}

HomeLoadingIndicatorState::HomeLoadingIndicatorState(HomeModel* model, RunningBackgroundTasks* tasks, QObject* parent)
    : QObject(parent)
{
    attach(model, tasks);
}

void HomeLoadingIndicatorState::attach(HomeModel* model, RunningBackgroundTasks* tasks)
{
    m_model = model;
    m_tasks = tasks;
    // Either source may be null; update() then uses an empty task list or a count of 0.
    if (model)
        connect(model, &HomeModel::loadingCountChanged, this, &HomeLoadingIndicatorState::update);
    if (tasks)
        connect(tasks, &RunningBackgroundTasks::changed, this, &HomeLoadingIndicatorState::update);
    update();
}

std::optional<QString> HomeLoadingIndicatorState::labelFor(const QList<BackgroundTaskEvent>& tasks, int loadingCount)
{
    // The first task that qualifies wins over the loading count: a running task with text "X" and
    // a count of 3 give "X"; without such a task the result is "Loading recommended data (3)".
    for (const BackgroundTaskEvent& task : tasks) {
        if (!task.running || task.type == BackgroundTaskType::downloadAudio || task.type == BackgroundTaskType::loadingData)
            continue;
        return task.text.isEmpty() ? backgroundTaskLabel(task.type) : task.text;
    }
    if (loadingCount > 0)
        return appLocalizations().pick(QStringLiteral("Loading recommended data ("), QStringLiteral("加载推荐数据 ("))
               + QString::number(loadingCount) + QLatin1Char(')');
    return std::nullopt;
}

void HomeLoadingIndicatorState::update()
{
    const auto label = labelFor(m_tasks ? m_tasks->tasks() : QList<BackgroundTaskEvent>(),
                                m_model ? m_model->loadingCount() : 0);
    if (label == m_label)
        return;
    m_label = label;
    emit changed();
}

} // namespace velorin
