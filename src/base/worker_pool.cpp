#include "base/worker_pool.h"

#include "base/freed_memory.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace velorin {

QThreadPool& workerPool()
{
    static QThreadPool* pool = [] {
        // Its threads decode replies of megabytes and free them again.
        boundRetainedMemory();
        auto* made = new QThreadPool();
        made->setObjectName(QStringLiteral("velorin-workers"));
        // As Qt does for its global pool: no job outlives the application object.
        qAddPostRoutine([] { workerPool().waitForDone(); });
        return made;
    }();
    return *pool;
}

} // namespace velorin
