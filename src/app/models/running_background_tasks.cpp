/*
 * Turns background task events from the bus into a list with one entry per task type, and signals
 * the views after each event.
 */
#include "app/models/running_background_tasks.h"

namespace velorin {

RunningBackgroundTasks::RunningBackgroundTasks(EventBus& bus, QObject* parent) : QObject(parent)
{
    m_subscription = bus.on<BackgroundTaskEvent>(this, [this](const BackgroundTaskEvent& e) { apply(e); });
}

RunningBackgroundTasks& RunningBackgroundTasks::instance()
{
    static auto* tasks = new RunningBackgroundTasks(appEventBus());
    return *tasks;
}

void RunningBackgroundTasks::apply(const BackgroundTaskEvent& event)
{
    // Removing before prepending moves a repeated running event to the front and keeps the types
    // unique.
    m_tasks.removeIf([&](const BackgroundTaskEvent& task) { return task.type == event.type; });
    if (event.running)
        m_tasks.prepend(event);
    emit changed();
}

} // namespace velorin
