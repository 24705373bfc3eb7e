/*
 * Forwards the free toast calls to the one ToastCenter, so no state is kept here. Absent optionals
 * become the markers the center understands, an empty text or a progress of -1, and the center
 * picks the default wording.
 */
#include "components/toast/toasts.h"

#include "components/toast/toast_center.h"

namespace velorin {

void showSuccessToast(const QString& message)
{
    ToastCenter::instance().showNotification(ToastKind::success, message);
}

void showWarningToast(const QString& message)
{
    ToastCenter::instance().showNotification(ToastKind::warning, message);
}

void showErrorToast(const std::optional<QString>& message)
{
    ToastCenter::instance().showError(message.value_or(QString()));
}

void showPlainToast(const QString& message)
{
    ToastCenter::instance().showPlainToast(message);
}

void showLoading(const std::optional<QString>& message, std::optional<double> progress)
{
    ToastCenter::instance().showLoading(message.value_or(QString()), progress.value_or(-1));
}

void hideLoading()
{
    ToastCenter::instance().hideLoading();
}

LoadingGuard::LoadingGuard(const std::optional<QString>& message, std::optional<double> progress)
{
    showLoading(message, progress);
}

LoadingGuard::~LoadingGuard()
{
    // Hides the box even if another guard is still alive; that guard's next update() opens it
    // again.
    hideLoading();
}

void LoadingGuard::update(const QString& message, std::optional<double> progress)
{
    showLoading(message, progress);
}

} // namespace velorin
