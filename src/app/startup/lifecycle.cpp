/*
 * Turns Qt's application states and the main window's visibility into one set of lifecycle texts.
 * Both sources end in onLifecycleMessage, which updates the shared inBackground flag and fires the
 * event, so the last message from either source decides the flag.
 */
#include "app/startup/lifecycle.h"

#include "app/startup/app_globals.h"
#include "base/app_events.h"
#include "base/event_bus.h"
#include "base/logging.h"

#include <QGuiApplication>
#include <QWindow>
#include <QPointer>

namespace velorin {

QString onLifecycleMessage(const QString& state)
{
    logDebug(QStringLiteral("应用生命周期：") + state);
    // Paused and inactive count as background; any other text, hidden included, clears the flag.
    // It is set before the event is fired, so a listener run by fire reads the new value.
    appGlobals().inBackground = state == QLatin1String("AppLifecycleState.paused")
                                || state == QLatin1String("AppLifecycleState.inactive");
    appEventBus().fire(AppLifecycleEvent{state});
    return state;
}

QString lifecycleText(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        return QStringLiteral("AppLifecycleState.resumed");
    case Qt::ApplicationInactive:
        return QStringLiteral("AppLifecycleState.inactive");
    case Qt::ApplicationHidden:
        return QStringLiteral("AppLifecycleState.hidden");
    case Qt::ApplicationSuspended:
        return QStringLiteral("AppLifecycleState.paused");
    }
    // Reached only by a value outside the four states above.
    return QStringLiteral("AppLifecycleState.detached");
}

void installLifecycleHandler()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    // Once per application object: start-up may run again. (Qt refuses a unique connection
    // to a lambda, so the guard is ours.)
    static QPointer<QGuiApplication> installedOn;
    // The QPointer turns null when its application is destroyed, so a later application object
    // gets its own connection.
    if (installedOn == app)
        return;
    installedOn = app;
    QObject::connect(app, &QGuiApplication::applicationStateChanged, app,
                     [](Qt::ApplicationState state) { onLifecycleMessage(lifecycleText(state)); });
}

void installWindowLifecycle(QWindow& window)
{
    QObject::connect(&window, &QWindow::visibilityChanged, &window, [hidden = false](QWindow::Visibility v) mutable {
        const bool now = v == QWindow::Minimized || v == QWindow::Hidden;
        // Only a change between hidden and shown is passed on: windowed to maximised, or minimised
        // to hidden, sends nothing.
        if (now == hidden)
            return;
        hidden = now;
        onLifecycleMessage(now ? QStringLiteral("AppLifecycleState.paused") : QStringLiteral("AppLifecycleState.resumed"));
    });
}

} // namespace velorin
