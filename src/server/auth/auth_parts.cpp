/*
 * Builds the parts of a request that identify the user and the client for Subsonic, Navidrome,
 * MediaBrowser, Audio Station and Plex servers: query items, headers and login bodies. The
 * functions work from their arguments and keep no state between calls; only the random salt in
 * subsonicAuthQuery makes equal arguments give different results. Entries that depend on a token,
 * code or device id are mostly left out when it is absent, not sent empty. Nothing is sent here:
 * the caller receives plain lists or text.
 */
#include "server/auth/auth_parts.h"

#include "server/auth/crypto_text.h"

namespace velorin {

namespace {

constexpr int kSaltLength = 6;

QString apiVersion() { return QString::fromLatin1(kSubsonicApiVersion); }

} // namespace

// Non-ASCII characters take several bytes: "é" becomes "enc:c3a9".
QString legacyPasswordHex(const QString& password)
{
    // Servers decode the hex back to UTF-8 bytes, two digits per byte.
    return QStringLiteral("enc:") + QString::fromLatin1(password.toUtf8().toHex());
}

QueryItems subsonicAuthQuery(const QString& username, const QString& password, const QString& clientName,
                             bool legacyAuth)
{
    QueryItems query{{QStringLiteral("u"), username}, {QStringLiteral("v"), apiVersion()},
                     {QStringLiteral("c"), clientName}};
    if (legacyAuth) {
        query.append({QStringLiteral("p"), legacyPasswordHex(password)});
    } else {
        // The salt that is hashed must be the one sent as s, because the server repeats the hash
        // with it. Password "pw" with salt "a1B2c3" hashes "pwa1B2c3", password first. As each
        // call draws a new salt, two queries for the same account differ in s and t.
        const QString salt = randomAlnum(kSaltLength);
        query.append({QStringLiteral("s"), salt});
        query.append({QStringLiteral("t"), md5Hex(password + salt)});
    }
    return query;
}

// The token and salt are used as stored, so no password is needed here. Without them the query
// still carries f, v and c but names no user.
QueryItems navidromeAuthQuery(const std::optional<NavidromeQueryAuth>& token, const QString& clientName)
{
    QueryItems query;
    if (token) {
        query.append({QStringLiteral("u"), token->username});
        query.append({QStringLiteral("t"), token->subsonicToken});
        query.append({QStringLiteral("s"), token->subsonicSalt});
    }
    query.append({QStringLiteral("f"), QStringLiteral("json")});
    query.append({QStringLiteral("v"), apiVersion()});
    query.append({QStringLiteral("c"), clientName});
    return query;
}

// The client id goes out only together with a token; without one the list is empty.
HeaderList navidromeHeaders(const std::optional<QString>& bearerToken, const QString& clientUniqueId)
{
    if (!bearerToken)
        return {};
    return {{QByteArrayLiteral("x-nd-authorization"), QByteArrayLiteral("Bearer ") + bearerToken->toUtf8()},
            {QByteArrayLiteral("x-nd-client-unique-id"), clientUniqueId.toUtf8()}};
}

// Without a token the text ends after Version and still identifies the client.
QString mediaBrowserAuthorization(const ClientIdentity& client, const std::optional<QString>& token)
{
    QString text = QStringLiteral("MediaBrowser Client=\"") + client.clientName + QStringLiteral("\", Device=\"")
        + client.deviceName + QStringLiteral("\", DeviceId=\"") + client.deviceId + QStringLiteral("\", Version=\"")
        + client.clientVersion + QStringLiteral("\"");
    if (token)
        text += QStringLiteral(", Token=\"") + *token + QStringLiteral("\"");
    return text;
}

// Only the header's name depends on the server kind; the value is built the same way for both.
HeaderList mediaBrowserHeaders(const ClientIdentity& client, const std::optional<QString>& token, bool emby)
{
    return {{emby ? QByteArrayLiteral("X-Emby-Authorization") : QByteArrayLiteral("authorization"),
             mediaBrowserAuthorization(client, token).toUtf8()}};
}

// Cookies "id=x;" with did "D1" give "did=D1; id=x;". If the stored text already contains "did=",
// it is returned unchanged and the argument is ignored. With no cookies stored, the result is just
// "did=D1; ".
QString audioStationCookie(const std::optional<QString>& cookies, const std::optional<QString>& did)
{
    const QString stored = cookies.value_or(QString());
    if (did && !stored.contains(QLatin1String("did=")))
        return QStringLiteral("did=") + *did + QStringLiteral("; ") + stored;
    return stored;
}

// The cookie header is present even when its value is empty, so callers always get two headers.
HeaderList audioStationHeaders(const std::optional<QString>& cookies, const std::optional<QString>& did)
{
    return {{QByteArrayLiteral("cookie"), audioStationCookie(cookies, did).toUtf8()},
            {QByteArrayLiteral("content-type"), QByteArrayLiteral("application/x-www-form-urlencoded")}};
}

// The identity headers do not depend on the token, so a request made before one exists still names
// the client.
HeaderList plexHeaders(const ClientIdentity& client, const std::optional<QString>& token)
{
    HeaderList headers{
        {QByteArrayLiteral("X-Plex-Client-Identifier"), client.deviceId.toUtf8()},
        {QByteArrayLiteral("X-Plex-Platform"), QByteArrayLiteral("Windows")},
        {QByteArrayLiteral("X-Plex-Provides"), QByteArrayLiteral("player")},
        {QByteArrayLiteral("X-Plex-Product"), client.clientName.toUtf8()},
        {QByteArrayLiteral("X-Plex-Version"), client.clientVersion.toUtf8()},
        {QByteArrayLiteral("X-Plex-Device"), client.device.toUtf8()},
        {QByteArrayLiteral("X-Plex-Device-Name"), client.deviceName.toUtf8()},
    };
    if (token)
        headers.append({QByteArrayLiteral("X-Plex-Token"), token->toUtf8()});
    return headers;
}

FieldList subsonicLoginBody(const QString& username, const QString& password)
{
    return {{QStringLiteral("username"), username}, {QStringLiteral("password"), password}};
}

FieldList mediaBrowserLoginBody(const QString& username, const QString& password)
{
    return {{QStringLiteral("Username"), username}, {QStringLiteral("Pw"), password}};
}

FieldList audioStationLoginBody(const AudioStationLogin& login)
{
    // A token takes the password's place under the same passwd key, even when a password is set as
    // well. The version is text, like the other fixed values.
    FieldList body{
        {QStringLiteral("account"), login.username},
        {QStringLiteral("passwd"), login.token.value_or(login.password)},
        {QStringLiteral("api"), QStringLiteral("SYNO.API.Auth")},
        {QStringLiteral("session"), QStringLiteral("audiostation")},
        {QStringLiteral("version"), QStringLiteral("6")},
        {QStringLiteral("method"), QStringLiteral("login")},
        {QStringLiteral("device_name"), login.deviceName},
        {QStringLiteral("enable_device_token"), QStringLiteral("yes")},
    };
    // The one-time code and the device id are independent: either, both or neither may follow the
    // fixed fields, and an absent one adds no key.
    if (login.otpCode)
        body.append({QStringLiteral("otp_code"), *login.otpCode});
    if (login.deviceId)
        body.append({QStringLiteral("device_id"), *login.deviceId});
    return body;
}

FieldList plexLoginBody(const QString& username, const QString& password, const std::optional<QString>& otpCode)
{
    // rememberMe is held as a bool, not as text, which FieldList allows because its values are
    // QVariant.
    FieldList body{{QStringLiteral("login"), username}, {QStringLiteral("password"), password},
                   {QStringLiteral("rememberMe"), true}};
    if (otpCode)
        body.append({QStringLiteral("verificationCode"), *otpCode});
    return body;
}

} // namespace velorin
