/*
 * Reads and writes the login data of one user, passing secrets through the helpers that apply the
 * JsonForm and leaving the token records to convert themselves. The owner and the Plex user are
 * not part of the JSON; ServerConfig::create() sets the owner.
 */
#include "server/config/server_credentials.h"

namespace velorin {

std::shared_ptr<ServerCredentials> ServerCredentials::fromJson(const QJsonObject& j)
{
    using namespace jsonfield;
    auto c = std::make_shared<ServerCredentials>();
    c->username = text(j, "username");
    c->password = secret(j, "password");
    c->legacyAuth = boolean(j, "legacyAuth", false);
    c->qcId = optionalText(j, "qcId");
    c->userId = optionalText(j, "userId");
    c->otpCode = optionalSecret(j, "otpCode");
    c->token = optionalSecret(j, "token");
    c->cookies = optionalSecret(j, "cookies");
    // A token record is read only when its object is there, so its required fields do not matter
    // to other server kinds.
    if (const auto nd = optionalObject(j, "navidromeToken"))
        c->navidromeToken = NavidromeToken::fromJson(*nd);
    if (const auto as = optionalObject(j, "audioStationToken"))
        c->audioStationToken = AudioStationToken::fromJson(*as);
    return c;
}

QJsonObject ServerCredentials::toJson(JsonForm form) const
{
    using namespace jsonfield;
    // Token records that are not set are written as null.
    return {
        {"username", username},
        {"password", secretValue(password, form)},
        {"legacyAuth", legacyAuth},
        {"qcId", orNull(qcId)},
        {"userId", orNull(userId)},
        {"otpCode", secretValue(otpCode, form)},
        {"token", secretValue(token, form)},
        {"cookies", secretValue(cookies, form)},
        {"navidromeToken", navidromeToken ? QJsonValue(navidromeToken->toJson(form)) : QJsonValue()},
        {"audioStationToken", audioStationToken ? QJsonValue(audioStationToken->toJson(form)) : QJsonValue()},
    };
}

} // namespace velorin
