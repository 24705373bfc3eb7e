#pragma once

#include <QCoro/QCoroTask>

#include <functional>

namespace velorin {

// Steps of other features that start-up runs when they are present; empty ones are skipped.
struct StartupHooks {
    // The desktop-lyric synchronisation with the overlay window.
    std::function<void()> startDesktopLyricSync;
    // The warning toast of the re-login notice; without one the notice only logs.
    std::function<void(const QString&)> showWarningToast;
    // Whether the shell shows the Chinese texts (the re-login toast's language).
    std::function<bool()> chineseTexts;
};

StartupHooks& startupHooks();

// The server part of start-up: client factories, configuration callbacks, the manager's
// configuration, the re-login notice and the line-switch forwarding. Throws on failure.
void setUpMusicServer();

// Whether the machine is a TV device (the layout is then TV whatever the setting says).
bool platformIsTvDevice();

// The global start-up, in order: version, settings, server set-up (its failure is logged as
// "初始化音乐服务接口失败：" and start-up goes on), database, window frame, lifecycle handler,
// connectivity, TV mode, general HTTP client, desktop-lyric sync, folders and caches.
// Any other failure ends it at that step (the caller logs it). The database file's check runs
// after the open, while the window is built (see databaseReady).
QCoro::Task<> initGlobals();

// Awaits the database file's check that initGlobals left for after the open: true when the
// database is open and sound; when the file is damaged it logs "数据库打开失败：", the start-up
// error names the problem and the program goes on without a database.
QCoro::Task<bool> databaseReady();

} // namespace velorin
