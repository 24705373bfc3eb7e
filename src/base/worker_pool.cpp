#include "base/worker_pool.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace velorin {

QThreadPool& workerPool()
{
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool();
        made->setObjectName(QStringLiteral("velorin-workers"));
        // As Qt does for its global pool: no job outlives the application object.
        qAddPostRoutine([] { workerPool().waitForDone(); });
        return made;
    }();
    return *pool;
}

} // namespace velorin
