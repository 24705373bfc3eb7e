/*
 * Holds the on-screen state of the toast layer in one object and signals QML to read it again
 * after a change. Notifications go straight to the list, while the plain toast and the loading box
 * each have their own fields and signal. A single-shot timer ends the plain toast; the loading box
 * stays until hideLoading.
 */
#include "components/toast/toast_center.h"

#include "app/qml/process_singleton.h"
#include "model/app_localizations.h"

namespace velorin {

ToastCenter::ToastCenter()
{
    m_plainTimer.setSingleShot(true);
    m_plainTimer.setTimerType(Qt::PreciseTimer);
    m_plainTimer.setInterval(plainToastMs);
    connect(&m_plainTimer, &QTimer::timeout, this, [this] {
        m_plainShown = false;
        emit plainToastChanged();
    });
}

ToastCenter& ToastCenter::instance()
{
    static ToastCenter* center = new ToastCenter;  // lives until the process ends, shared by every engine
    return *center;
}

ToastCenter* ToastCenter::create(QQmlEngine*, QJSEngine*)
{
    return shareWithQml(instance());
}

void ToastCenter::showNotification(ToastKind kind, const QString& message)
{
    m_notifications.add(kind, message);
}

void ToastCenter::showSuccess(const QString& message)
{
    showNotification(ToastKind::success, message);
}

void ToastCenter::showWarning(const QString& message)
{
    showNotification(ToastKind::warning, message);
}

void ToastCenter::showError(const QString& message)
{
    showNotification(ToastKind::error, message.isEmpty() ? appLocalizations().unknownError() : message);
}

void ToastCenter::showPlainToast(const QString& message)
{
    m_plainMessage = message;
    m_plainShown = true;
    // start() on a running timer begins the full interval again: a second toast 1500 ms after the
    // first stays until 3500 ms.
    m_plainTimer.start();
    emit plainToastChanged();
}

void ToastCenter::showLoading(const QString& message, double progress)
{
    m_loadingMessage = message.isEmpty() ? appLocalizations().loading() : message;
    // Every negative progress is stored as -1 and anything above 1 as 1.0, so 1.7 shows a full
    // ring.
    m_loadingProgress = progress < 0 ? -1 : std::min(progress, 1.0);
    m_loadingShown = true;
    emit loadingChanged();
}

void ToastCenter::hideLoading()
{
    if (!m_loadingShown)
        return;
    // A flag, not a count: one call closes the box however many showLoading calls came before.
    m_loadingShown = false;
    emit loadingChanged();
}

} // namespace velorin
