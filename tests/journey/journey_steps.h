#pragma once

#include "support/run_task.h"
#include "support/window_driver.h"

#include <QImage>
#include <QQuickItem>
#include <QString>
#include <QtTest>

namespace velorin::test {

// A failed step ends the run: the later steps would only fail after it.
#define JOURNEY_STEP(call)                                                                                             \
    do {                                                                                                               \
        call;                                                                                                          \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

inline QString textOf(const QQuickItem* item)
{
    return item ? item->property("text").toString() : QString();
}

inline bool isInside(const QQuickItem* item, const QQuickItem* ancestor)
{
    for (const QQuickItem* at = item; at; at = at->parentItem())
        if (at == ancestor)
            return true;
    return false;
}

// The window's picture once it has settled: two grabs a moment apart the same (at most 3 s).
inline QImage settledGrab(WindowDriver& driver)
{
    QImage image = driver.grab();
    for (int i = 0; i < 15; ++i) {
        processEvents(200);
        QImage next = driver.grab();
        const bool settled = next == image;
        image = std::move(next);
        if (settled)
            break;
    }
    return image;
}

} // namespace velorin::test
