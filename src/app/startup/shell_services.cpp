#include "app/startup/shell_services.h"

#include "app/certificate_notice/certificate_change_notice.h"
#include "app/memory/freed_memory_release.h"
#include "app/router/app_router.h"
#include "app/shell/shell_context.h"
#include "app/tray/tray_controller.h"
#include "app/window/app_exit.h"
#include "app/window/frame_pacer.h"
#include "app/window/window_effect.h"
#include "app/window/window_frame_saver.h"
#include "base/app_events.h"
#include "components/popup/popup_layer_controller.h"
#include "player/player_service.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cstdio>
#include <memory>
#include <utility>

namespace velorin {
namespace {

// Holds the effect backend for as long as the window lives.
class WindowEffectHolder : public QObject {
public:
    explicit WindowEffectHolder(QObject* parent) : QObject(parent), service(backend, appEventBus()) {}
    NoopWindowEffectBackend backend;
    WindowEffectService service;
};

} // namespace

void afterFirstFrame(QQuickWindow& window, std::function<void()> callback)
{
    // Queued calls already posted outlive the disconnect: the flag keeps it to one run.
    auto connection = std::make_shared<QMetaObject::Connection>();
    auto ran = std::make_shared<bool>(false);
    *connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [connection, ran, callback] {
        QObject::disconnect(*connection);
        if (std::exchange(*ran, true))
            return;
        callback();
    }, Qt::QueuedConnection);
}

void startShellServices(QGuiApplication& app, QQuickWindow& window)
{
    PlayerService& player = PlayerService::instance();
    // OpenGL and the other GPU interfaces swap at the display's refresh by themselves.
    const QSGRendererInterface* renderer = window.rendererInterface();
    if (!renderer || renderer->graphicsApi() == QSGRendererInterface::Software)
        new FramePacer(window);
    new WindowFrameSaver(window, &window);
    new MainWindowCloseGuard(window, player, &TrayController::isTrayAvailable, &window);
    saveQueueAtSessionEnd(app, player);

    QPointer<QQuickWindow> target(&window);
    auto* tray = new TrayController(player, {[target]() -> QWindow* { return target.data(); }, {}}, &window);
    tray->setTrayIcon();
    tray->setUpTrayMenu();

    new CertificateChangeNotice(appEventBus(), PopupLayer::instance(), &window);

    // Pages go as the user moves on (the page area keeps only the top few built).
    auto* release = new FreedMemoryRelease(qmlEngine(&window), std::chrono::seconds(2), &appEventBus(), &window);
    QObject::connect(&ShellContext::instance().router(), &AppRouter::stackChanged, release, &FreedMemoryRelease::pagesLetGo);

    auto* effects = new WindowEffectHolder(&window);
    afterFirstFrame(window, [effects] { effects->service.setUpWindowEffect(); });
}

void reportFramesIfAsked(QQuickWindow& window)
{
    if (!qEnvironmentVariableIsEmpty("VELORIN_REPORT_FIRST_FRAME")) {
        afterFirstFrame(window, [] {
            std::fputs("first_frame\n", stdout);
            std::fflush(stdout);
        });
    }
    if (!qEnvironmentVariableIsEmpty("VELORIN_REPORT_FRAMES")) {
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        // "content": each frame also says whether it changed a pixel of the window as the display
        // shows it. The software renderer draws on the GUI thread, and the window's pixels read
        // back through the same display connection come after the frame's own.
        const bool content = qgetenv("VELORIN_REPORT_FRAMES") == "content"
            && window.rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
        auto shown = std::make_shared<QImage>();
        // Direct: a threaded render loop swaps on its own thread.
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [clock, content, shown, &window] {
            const double at = double(clock->nsecsElapsed()) / 1e6;
            if (!content) {
                std::printf("frame %.2f\n", at);
            } else {
                QImage now = window.screen() ? window.screen()->grabWindow(window.winId()).toImage() : QImage();
                const bool changed = now.isNull() || now != *shown;
                *shown = std::move(now);
                std::printf("frame %.2f %s\n", at, changed ? "changed" : "unchanged");
            }
            std::fflush(stdout);
        }, Qt::DirectConnection);
    }
}

} // namespace velorin
