#pragma once

#include <QString>

namespace velorin {

// The kinds of notification toast; each has its colour and icon in NotifyToast.qml.
enum class ToastKind { success, warning, error };

// "success", "warning" or "error": the kind as the QML view reads it.
QString toastKindName(ToastKind kind);

} // namespace velorin
