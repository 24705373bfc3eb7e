#pragma once

#include "server/http/http_request_options.h"
#include "settings/server_enums.h"

#include <QCoro/QCoroTask>
#include <QMetaType>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace velorin {

// A client's re-login as it travels in a request's extras: answers whether new credentials came.
using TokenRefresh = std::function<QCoro::Task<bool>()>;

// Rebuilds a request's authentication (headers and query) from the credentials as they are now.
using RenewAuthentication = std::function<void(HttpRequestOptions&)>;

// The value under "tokenRefresh": the client's re-login, and how a repeat after it is re-signed.
struct TokenRefreshCallback {
    TokenRefresh refresh;
    RenewAuthentication renewAuthentication;
};

inline constexpr auto kExtraType = "type";
inline constexpr auto kExtraTokenRefresh = "tokenRefresh";

// {"type": kind name} and, when given, {"tokenRefresh": refresh}. Extras carry nothing else:
// never a password, a login body or credential headers.
QVariantMap makeRequestExtra(MusicServerType kind, TokenRefresh refresh = {}, RenewAuthentication renew = {});

// The sending kind named under "type"; absent when there is none or it names no kind.
std::optional<MusicServerType> requestKind(const QVariantMap& extras);
// True when the extras name exactly this kind.
bool isRequestOfKind(const QVariantMap& extras, MusicServerType kind);
// The re-login under "tokenRefresh"; an empty `refresh` when there is none.
TokenRefreshCallback tokenRefreshOf(const QVariantMap& extras);

} // namespace velorin

Q_DECLARE_METATYPE(velorin::TokenRefreshCallback)
