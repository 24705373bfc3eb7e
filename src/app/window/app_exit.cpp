/*
 * Brings the program to its end with the play queue saved. quitAfterSaving is the common last
 * step: exitApp stops playback before it, and MainWindowCloseGuard starts it when no tray can
 * bring the window back. The end of a desktop session takes its own path with a blocking save.
 */
#include "app/window/app_exit.h"

#include "base/logging.h"
#include "base/task.h"
#include "model/app_localizations.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>

namespace velorin {
namespace {

PlayQueueController* queueControllerOf(PlayerService& player)
{
    return qobject_cast<PlayQueueController*>(player.queueController());
}

} // namespace

QCoro::Task<> saveQueueBeforeExit(PlayerService& player)
{
    if (PlayQueueController* controller = queueControllerOf(player))
        co_await controller->persistence().saveQueueNow();
}

QCoro::Task<> quitAfterSaving(PlayerService& player, int code)
{
    // A save that throws a std::exception is logged and the program still ends, so a failing store
    // cannot keep it open.
    try {
        co_await saveQueueBeforeExit(player);
    } catch (const std::exception& e) {
        logError(QStringLiteral("退出前保存播放队列失败：") + QString::fromUtf8(e.what()));
    }
    QCoreApplication::exit(code);
}

void saveQueueAtSessionEnd(QGuiApplication& app, PlayerService& player)
{
    // The save blocks because the session may end the program once this handler returns, before an
    // awaited save could finish. The player is held by reference and has to outlive the
    // connection.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [&player](QSessionManager&) {
        if (PlayQueueController* controller = queueControllerOf(player))
            controller->persistence().saveQueueBlocking();
    });
}

QCoro::Task<> exitApp(PlayerService& player, ExitAppSteps steps)
{
    if (steps.closeDialog)
        steps.closeDialog();
    if (steps.showLoading)
        steps.showLoading(appLocalizations().pick(QStringLiteral("Exiting app..."), QStringLiteral("正在退出应用...")));
    // Playback is brought to rest before the queue is saved; a failure here is logged and the save
    // still runs.
    try {
        if (PlayerBackend* active = player.activePlayer()) {
            if (player.currentPlayerType() == PlayerType::dlna)
                co_await active->pause();
            else
                co_await active->stop();
        }
    } catch (const std::exception& e) {
        logError(QStringLiteral("退出时停止播放失败：") + QString::fromUtf8(e.what()));
    }
    // awaited, not raced against a timer: the position is on disk before the loop ends
    co_await quitAfterSaving(player, 0);
}

MainWindowCloseGuard::MainWindowCloseGuard(QWindow& window, PlayerService& player, std::function<bool()> trayAvailable,
                                           QObject* parent)
    : QObject(parent), m_window(&window), m_player(player), m_trayAvailable(std::move(trayAvailable))
{
    window.installEventFilter(this);
}

void MainWindowCloseGuard::hideMainWindow()
{
    if (m_window)
        m_window->hide();
}

bool MainWindowCloseGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || event->type() != QEvent::Close)
        return QObject::eventFilter(watched, event);
    // The close is refused in both cases: the window is hidden, or stays open until the save is
    // done and the loop ends.
    event->ignore();
    // The tray is asked about at each close, so one that has gone since the start is noticed. A
    // missing callback counts as no tray.
    if (m_trayAvailable && m_trayAvailable()) {
        hideMainWindow();
    } else {
        // no tray to come back from: a hidden window would be lost
        logInfo("没有系统托盘，关闭窗口即退出");
        spawn(quitAfterSaving(m_player), QStringLiteral("退出应用"));
    }
    return true;
}

} // namespace velorin
