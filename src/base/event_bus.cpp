/*
 * Queues posted events and delivers them in posting order from the event loop. post appends to the
 * queue and schedules drain, which takes the whole queue and calls the matching listeners with the
 * mutex released, so handlers may post, subscribe or cancel. A Subscription holds only a
 * listener's id and ends it through unsubscribe.
 */
#include "base/event_bus.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace velorin {

Subscription& Subscription::operator=(Subscription&& other) noexcept
{
    if (this != &other) {
        // Ends the subscription held so far; the source is then left with id 0, so its destructor
        // cancels nothing.
        cancel();
        m_bus = other.m_bus;
        m_id = other.m_id;
        other.m_id = 0;
        other.m_bus = nullptr;
    }
    return *this;
}

void Subscription::cancel()
{
    if (m_id != 0 && m_bus)
        m_bus->unsubscribe(m_id);
    m_id = 0;
}

void EventBus::post(std::type_index type, std::shared_ptr<const void> payload)
{
    bool schedule = false;
    {
        QMutexLocker lock(&m_mutex);
        m_queue.push_back({type, std::move(payload)});
        // One queued drain serves many posts: three events posted before it runs form one batch.
        if (!m_scheduled) {
            m_scheduled = true;
            schedule = true;
        }
    }
    if (schedule)
        QMetaObject::invokeMethod(this, &EventBus::drain, Qt::QueuedConnection);
}

void EventBus::drain()
{
    std::vector<Pending> batch;
    {
        QMutexLocker lock(&m_mutex);
        // The swap and the flag reset share one lock, so an event posted by a handler lands in the
        // new queue and schedules another drain.
        batch.swap(m_queue);
        m_scheduled = false;
    }
    for (const Pending& event : batch) {
        std::vector<std::shared_ptr<Listener>> listeners;
        {
            // Copied anew for each event, so a listener added by one handler already receives the
            // next event of the batch.
            QMutexLocker lock(&m_mutex);
            listeners = m_listeners;
        }
        for (const auto& listener : listeners) {
            {
                // skip listeners cancelled by an earlier handler of this round
                QMutexLocker lock(&m_mutex);
                if (listener->id == 0)
                    continue;
            }
            // A listener subscribed without a context has no such bound; hasContext tells that
            // apart from a context since destroyed.
            if (listener->hasContext && !listener->context)
                continue;
            if (listener->anyHandler)
                listener->anyHandler(event.type);
            else if (listener->type == event.type)
                listener->handler(event.payload.get());
        }
    }
}

Subscription EventBus::subscribe(std::type_index type, QObject* context, Handler handler)
{
    QMutexLocker lock(&m_mutex);
    const quint64 id = m_nextId++;
    m_listeners.push_back(std::make_shared<Listener>(Listener{id, type, context, context != nullptr, std::move(handler), {}}));
    return Subscription(this, id);
}

Subscription EventBus::onAny(QObject* context, std::function<void(std::type_index)> handler)
{
    QMutexLocker lock(&m_mutex);
    const quint64 id = m_nextId++;
    // The void type is a mere filler: drain tests anyHandler first and never compares it.
    m_listeners.push_back(std::make_shared<Listener>(
        Listener{id, std::type_index(typeid(void)), context, context != nullptr, {}, std::move(handler)}));
    return Subscription(this, id);
}

void EventBus::unsubscribe(quint64 id)
{
    QMutexLocker lock(&m_mutex);
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
        // Zeroing the id before erasing also reaches the copies drain is walking, since they share
        // the Listener.
        if ((*it)->id == id) {
            (*it)->id = 0;
            m_listeners.erase(it);
            return;
        }
    }
}

EventBus& appEventBus()
{
    static EventBus* bus = new EventBus(); // lives until the process ends, like the other globals
    return *bus;
}

} // namespace velorin
