#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace velorin {

// Keeps the main window's size across runs: each resize restarts a 500 ms delay, and only the
// last resize within it stores the size.
class WindowFrameSaver : public QObject {
    Q_OBJECT
public:
    static constexpr int kDebounceMs = 500;

    explicit WindowFrameSaver(QWindow& window, QObject* parent = nullptr);

    // Stores the window's current size in window_frame_settings and logs it.
    QCoro::Task<> saveWindowSize();

signals:
    void saved();

private:
    QPointer<QWindow> m_window;
    QTimer m_debounce;
};

} // namespace velorin
