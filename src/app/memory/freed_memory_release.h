#pragma once

#include "base/event_bus.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

class QJSEngine;

namespace velorin {

// Hands the memory of pages that were let go back to the system, once navigation has paused:
// the JS collector frees what the pages' scripts held, then malloc gives the free pages of its
// heaps back. Without it a closed page's rows stay with the process, spread over the heaps of
// the threads that built them, and the resident size keeps the session's high-water mark.
class FreedMemoryRelease : public QObject {
    Q_OBJECT
public:
    // `bus` set: a page's ContentLetGoEvent counts as pages let go.
    FreedMemoryRelease(QJSEngine* engine, std::chrono::milliseconds quiet, EventBus* bus = nullptr,
                       QObject* parent = nullptr);

    // Pages may have gone: the release runs `quiet` after the last such call.
    void pagesLetGo();
    bool pending() const { return m_quiet.isActive(); }

private:
    void release();

    QPointer<QJSEngine> m_engine;
    QTimer m_quiet;
    Subscription m_contentLetGo;
};

} // namespace velorin
