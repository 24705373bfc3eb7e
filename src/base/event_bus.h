#pragma once

#include <QMutex>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <vector>

namespace velorin {

class EventBus;

// Cancels its subscription when destroyed; owners keep it until their dispose step.
class Subscription {
public:
    Subscription() = default;
    Subscription(EventBus* bus, quint64 id) : m_bus(bus), m_id(id) {}
    Subscription(Subscription&& other) noexcept { *this = std::move(other); }
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel();
    bool active() const { return m_id != 0; }

private:
    QPointer<EventBus> m_bus;
    quint64 m_id = 0;
};

// Typed broadcast channel: `fire` returns at once; listeners of the record's type
// receive it later on the event loop, in posting order across all types.
// Each layer defines its own event records (plain copyable structs) next to the code that posts them.
class EventBus : public QObject {
    Q_OBJECT
public:
    explicit EventBus(QObject* parent = nullptr) : QObject(parent) {}

    template <class Event>
    void fire(Event event)
    {
        auto payload = std::make_shared<const Event>(std::move(event));
        post(std::type_index(typeid(Event)), std::shared_ptr<const void>(payload, payload.get()));
    }

    // `context` bounds the handler's life: once it is destroyed the handler is never called.
    template <class Event>
    [[nodiscard]] Subscription on(QObject* context, std::function<void(const Event&)> handler)
    {
        return subscribe(std::type_index(typeid(Event)), context,
                         [h = std::move(handler)](const void* p) { h(*static_cast<const Event*>(p)); });
    }

    // Listeners of every record (diagnostics); the handler gets the record's type.
    [[nodiscard]] Subscription onAny(QObject* context, std::function<void(std::type_index)> handler);

    // Delivers everything posted so far (tests; the event loop does this by itself).
    void drain();

private:
    friend class Subscription;
    using Handler = std::function<void(const void*)>;
    struct Listener {
        quint64 id;
        std::type_index type;
        QPointer<QObject> context;
        bool hasContext;
        Handler handler;
        std::function<void(std::type_index)> anyHandler;
    };
    struct Pending {
        std::type_index type;
        std::shared_ptr<const void> payload;
    };

    void post(std::type_index type, std::shared_ptr<const void> payload);
    Subscription subscribe(std::type_index type, QObject* context, Handler handler);
    void unsubscribe(quint64 id);

    QMutex m_mutex;
    std::vector<Pending> m_queue;
    bool m_scheduled = false;
    std::vector<std::shared_ptr<Listener>> m_listeners;
    quint64 m_nextId = 1;
};

// The program's one bus, created on first use and never replaced.
EventBus& appEventBus();

} // namespace velorin
