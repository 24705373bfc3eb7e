/*
 * Restarts a single-shot timer whenever pages are reported gone; its timeout collects script
 * garbage, then has a worker release the freed memory.
 */
#include "app/memory/freed_memory_release.h"

#include "base/app_events.h"
#include "base/freed_memory.h"
#include "base/task.h"
#include "base/worker_task.h"

#include <QJSEngine>

namespace velorin {

FreedMemoryRelease::FreedMemoryRelease(QJSEngine* engine, std::chrono::milliseconds quiet, EventBus* bus, QObject* parent)
    : QObject(parent), m_engine(engine)
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(quiet);
    connect(&m_quiet, &QTimer::timeout, this, &FreedMemoryRelease::release);
    if (bus)
        m_contentLetGo = bus->on<ContentLetGoEvent>(this, [this](const ContentLetGoEvent&) { pagesLetGo(); });
}

void FreedMemoryRelease::pagesLetGo()
{
    m_quiet.start();
}

void FreedMemoryRelease::release()
{
    // The QPointer reads null once the engine is destroyed; the worker step still runs then.
    if (m_engine)
        m_engine->collectGarbage();
    spawn(onWorker(&releaseFreedMemory), QStringLiteral("释放内存"));
}

} // namespace velorin
