// The application's state changes reach the rest of the program as lifecycle events.
#include "app/startup/lifecycle.h"
#include "base/app_events.h"
#include "base/event_bus.h"
#include "support/run_task.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtTest>

using namespace velorin;

class TestLifecycleHandler : public QObject {
    Q_OBJECT

private slots:
    void stateChangesArePostedOnceEach()
    {
        QVERIFY(qobject_cast<QGuiApplication*>(QCoreApplication::instance()));
        QObject owner;
        QStringList posted;
        auto sub = appEventBus().on<AppLifecycleEvent>(&owner, [&](const AppLifecycleEvent& e) { posted << e.state; });
        // Start-up may run again (a restart); the handler still reports each change once.
        installLifecycleHandler();
        installLifecycleHandler();

        // Without a platform notion of application state, Qt derives it from the active window.
        QWindow window;
        window.resize(200, 100);
        window.show();
        window.requestActivate();
        QVERIFY(test::waitUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }, 5000));
        QVERIFY(test::waitUntil([&] {
            appEventBus().drain();
            return !posted.isEmpty();
        }, 5000));
        test::processEvents(100);
        appEventBus().drain();
        QCOMPARE(posted, QStringList{QStringLiteral("AppLifecycleState.resumed")});
    }
};

QTEST_MAIN(TestLifecycleHandler)
#include "tst_lifecycle_handler.moc"
