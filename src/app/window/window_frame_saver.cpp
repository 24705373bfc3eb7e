/*
 * Stores a window's size once resizing pauses. Width and height changes restart one shared timer,
 * whose timeout runs saveWindowSize; that reads the size at that moment, puts it in the global
 * settings, saves them and then emits saved.
 */
#include "app/window/window_frame_saver.h"

#include "app/startup/window_restore.h"
#include "base/logging.h"
#include "base/task.h"
#include "settings/global_settings.h"

namespace velorin {

WindowFrameSaver::WindowFrameSaver(QWindow& window, QObject* parent) : QObject(parent), m_window(&window)
{
    // Changes at 0, 200 and 400 ms give one save, at about 900 ms.
    m_debounce.setSingleShot(true);
    // a coarse timer may fire up to 5 % early
    m_debounce.setTimerType(Qt::PreciseTimer);
    m_debounce.setInterval(kDebounceMs);
    connect(&m_debounce, &QTimer::timeout, this, [this] { spawn(saveWindowSize(), QStringLiteral("保存窗口大小")); });
    connect(&window, &QWindow::widthChanged, &m_debounce, qOverload<>(&QTimer::start));
    connect(&window, &QWindow::heightChanged, &m_debounce, qOverload<>(&QTimer::start));
}

QCoro::Task<> WindowFrameSaver::saveWindowSize()
{
    // The QPointer is null once the window is destroyed; a late timeout then stores and emits
    // nothing.
    if (!m_window)
        co_return;
    const double width = m_window->width();
    const double height = m_window->height();
    GlobalSettings& settings = GlobalSettings::instance();
    settings.windowFrame.width = width;
    settings.windowFrame.height = height;
    settings.saveWindowFrameSettings();
    logInfo(QStringLiteral("保存窗口大小：Size(") + realText(width) + QStringLiteral(", ") + realText(height) + u')');
    emit saved();
}

} // namespace velorin
