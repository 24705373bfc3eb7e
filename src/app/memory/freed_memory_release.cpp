#include "app/memory/freed_memory_release.h"

#include <QJSEngine>

#include <malloc.h>

namespace velorin {

FreedMemoryRelease::FreedMemoryRelease(QJSEngine* engine, std::chrono::milliseconds quiet, QObject* parent)
    : QObject(parent), m_engine(engine)
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(quiet);
    connect(&m_quiet, &QTimer::timeout, this, &FreedMemoryRelease::release);
}

void FreedMemoryRelease::pagesLetGo()
{
    m_quiet.start();
}

void FreedMemoryRelease::release()
{
    if (m_engine)
        m_engine->collectGarbage();
    malloc_trim(0);
}

} // namespace velorin
