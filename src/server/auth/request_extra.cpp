/*
 * Packs a request's server kind and optional re-login into the variant map that travels with it,
 * and reads them back. The readers check the stored type first, so a missing or foreign entry
 * gives an empty result instead of a failure.
 */
#include "server/auth/request_extra.h"

namespace velorin {

QVariantMap makeRequestExtra(MusicServerType kind, TokenRefresh refresh, RenewAuthentication renew)
{
    QVariantMap extras{{QString::fromLatin1(kExtraType), enumName(kind)}};
    // A renew function without a refresh is dropped, since re-signing only has a use after a
    // re-login.
    if (refresh)
        extras.insert(QString::fromLatin1(kExtraTokenRefresh),
                      QVariant::fromValue(TokenRefreshCallback{std::move(refresh), std::move(renew)}));
    return extras;
}

std::optional<MusicServerType> requestKind(const QVariantMap& extras)
{
    const QVariant type = extras.value(QString::fromLatin1(kExtraType));
    if (type.typeId() != QMetaType::QString)
        return std::nullopt;
    return enumFromName<MusicServerType>(type.toString());
}

// An absent kind compares unequal to every kind, so extras without a type answer false.
bool isRequestOfKind(const QVariantMap& extras, MusicServerType kind) { return requestKind(extras) == kind; }

TokenRefreshCallback tokenRefreshOf(const QVariantMap& extras)
{
    const QVariant entry = extras.value(QString::fromLatin1(kExtraTokenRefresh));
    if (entry.metaType() != QMetaType::fromType<TokenRefreshCallback>())
        return {};
    return entry.value<TokenRefreshCallback>();
}

} // namespace velorin
