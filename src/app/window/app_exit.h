#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWindow>

#include <functional>

class QGuiApplication;

namespace velorin {

class PlayerService;

// Writes the play queue and its position (and puts the store on disk); nothing without a queue controller.
QCoro::Task<> saveQueueBeforeExit(PlayerService& player);

// Every orderly way out: saves the queue, then ends the event loop with `code`.
QCoro::Task<> quitAfterSaving(PlayerService& player, int code = 0);

// A desktop session that ends asks the program to commit its data: the queue is saved then.
void saveQueueAtSessionEnd(QGuiApplication& app, PlayerService& player);

// The TV layout's exit: closes the dialog, shows the loading text, stops playback and awaits
// it, saves the queue, then ends the program with code 0.
struct ExitAppSteps {
    std::function<void()> closeDialog;
    std::function<void(const QString& text)> showLoading;
};
QCoro::Task<> exitApp(PlayerService& player, ExitAppSteps steps);

// Turns the close of the main window into hiding it while a tray can bring it back, and into
// an exit after saving while there is none.
class MainWindowCloseGuard : public QObject {
    Q_OBJECT
public:
    MainWindowCloseGuard(QWindow& window, PlayerService& player, std::function<bool()> trayAvailable,
                         QObject* parent = nullptr);

    // hideMainWindow: the program keeps running.
    void hideMainWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWindow> m_window;
    PlayerService& m_player;
    std::function<bool()> m_trayAvailable;
};

} // namespace velorin
