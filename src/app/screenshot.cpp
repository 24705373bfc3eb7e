#include "app/screenshot.h"

#include <QCoreApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

namespace velorin {

void scheduleScreenshotIfRequested(QQmlApplicationEngine& engine)
{
    const QString path = qEnvironmentVariable("VELORIN_SCREENSHOT");
    if (path.isEmpty() || engine.rootObjects().isEmpty())
        return;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!window)
        return;
    const int delayMs = qEnvironmentVariableIsSet("VELORIN_SCREENSHOT_DELAY_MS")
        ? qEnvironmentVariableIntValue("VELORIN_SCREENSHOT_DELAY_MS") : 500;
    QTimer::singleShot(delayMs, window, [window, path] {
        const QImage image = window->grabWindow();
        const bool ok = !image.isNull() && image.save(path, "PNG");
        std::fprintf(stderr, ok ? "screenshot saved: %s\n" : "screenshot failed: %s\n", qPrintable(path));
        QCoreApplication::exit(ok ? 0 : 2);
    });
}

} // namespace velorin
