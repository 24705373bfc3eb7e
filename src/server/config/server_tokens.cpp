/*
 * Converts the session tokens of Audio Station and Navidrome to and from JSON, with their secret
 * values passing through the helpers that apply the JsonForm.
 */
#include "server/config/server_tokens.h"

namespace velorin {

AudioStationToken AudioStationToken::fromJson(const QJsonObject& j)
{
    // Only the sid is required; a session without a device id still reads.
    return AudioStationToken{jsonfield::requiredSecret(j, "sid"), jsonfield::optionalSecret(j, "did")};
}

QJsonObject AudioStationToken::toJson(JsonForm form) const
{
    return {{"sid", jsonfield::secretValue(sid, form)}, {"did", jsonfield::secretValue(did, form)}};
}

NavidromeToken NavidromeToken::fromJson(const QJsonObject& j)
{
    using namespace jsonfield;
    // Filled by position: the order must follow the struct, as swapped strings would still
    // compile.
    return NavidromeToken{requiredText(j, "id"),          requiredBoolean(j, "isAdmin"),
                          requiredText(j, "name"),        requiredSecret(j, "subsonicSalt"),
                          requiredSecret(j, "subsonicToken"), requiredSecret(j, "token"),
                          requiredText(j, "username")};
}

QJsonObject NavidromeToken::toJson(JsonForm form) const
{
    using jsonfield::secretValue;
    return {{"id", id},
            {"isAdmin", isAdmin},
            {"name", name},
            {"subsonicSalt", secretValue(subsonicSalt, form)},
            {"subsonicToken", secretValue(subsonicToken, form)},
            {"token", secretValue(token, form)},
            {"username", username}};
}

} // namespace velorin
