/*
 * Maps a toast kind to its lower-case name; a value outside the enum gives an empty string.
 */
#include "components/toast/toast_kind.h"

namespace velorin {

QString toastKindName(ToastKind kind)
{
    switch (kind) {
    case ToastKind::success: return QStringLiteral("success");
    case ToastKind::warning: return QStringLiteral("warning");
    case ToastKind::error: return QStringLiteral("error");
    }
    return {};
}

} // namespace velorin
