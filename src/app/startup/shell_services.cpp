#include "app/startup/shell_services.h"

#include "app/tray/tray_controller.h"
#include "app/window/app_exit.h"
#include "app/window/window_effect.h"
#include "app/window/window_frame_saver.h"
#include "base/app_events.h"
#include "player/player_service.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>

#include <cstdio>
#include <memory>

namespace velorin {
namespace {

// Runs `callback` once, after the window's next frame.
template <class Callback>
void afterFirstFrame(QQuickWindow& window, Callback callback)
{
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [connection, callback] {
        QObject::disconnect(*connection);
        callback();
    }, Qt::QueuedConnection);
}

// Holds the effect backend for as long as the window lives.
class WindowEffectHolder : public QObject {
public:
    explicit WindowEffectHolder(QObject* parent) : QObject(parent), service(backend, appEventBus()) {}
    NoopWindowEffectBackend backend;
    WindowEffectService service;
};

} // namespace

void startShellServices(QGuiApplication& app, QQuickWindow& window)
{
    PlayerService& player = PlayerService::instance();
    new WindowFrameSaver(window, &window);
    new MainWindowCloseGuard(window, player, &TrayController::isTrayAvailable, &window);
    saveQueueAtSessionEnd(app, player);

    QPointer<QQuickWindow> target(&window);
    auto* tray = new TrayController(player, {[target]() -> QWindow* { return target.data(); }, {}}, &window);
    tray->setTrayIcon();
    tray->setUpTrayMenu();

    auto* effects = new WindowEffectHolder(&window);
    afterFirstFrame(window, [effects] { effects->service.setUpWindowEffect(); });
}

void reportFirstFrameIfAsked(QQuickWindow& window)
{
    if (qEnvironmentVariableIsEmpty("VELORIN_REPORT_FIRST_FRAME"))
        return;
    afterFirstFrame(window, [] {
        std::fputs("first_frame\n", stdout);
        std::fflush(stdout);
    });
}

} // namespace velorin
