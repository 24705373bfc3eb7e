/*
 * Plays the account side of a Plex sign-in for tests: a sign-in hands out a token, and that token
 * then opens the list of resources. Requests enter through handle(), which checks the
 * identification headers first and then matches method and path. The sign-in counter links the two
 * calls: the current token is formed from it, so a newer sign-in makes the older token stop
 * working. A malformed request goes through problem(), while wrong credentials or a stale token
 * get an ordinary 401 that is not noted.
 */
#include "plex_account_fake.h"

#include <QJsonObject>

namespace velorin::test {

PlexAccountFake::PlexAccountFake()
{
    m_http.setDefaultHandler([this](const RecordedRequest& request) { return handle(request); });
}

PlexElement PlexAccountFake::connection(const QString& protocol, const QString& address, quint16 port,
                                        const QString& uri, bool local, bool relay)
{
    PlexElement c(QStringLiteral("connection"));
    c.set("protocol", protocol).set("address", address).set("port", port).set("uri", uri);
    // Flags are written as "1" and "0", as in the XML form; jsonOf() turns them into numbers when
    // the client asks for JSON.
    c.set("local", local ? "1" : "0").set("relay", relay ? "1" : "0").set("IPv6", "0");
    return c;
}

// The identifier and the token are derived from the name: "nas" gives "mid-nas" and
// "res-token-nas", so servers in one list need different names. A server that is not owned gets
// owner "42" and source "bob"; an owned one leaves both empty.
PlexElement PlexAccountFake::serverResource(const QString& name, quint16 port, bool owned)
{
    PlexElement r(QStringLiteral("resource"));
    r.set("name", name).set("product", "Plex Media Server").set("productVersion", "1.40.1.8227");
    r.set("platform", "Linux").set("platformVersion", "6.1").set("device", "PC");
    r.set("clientIdentifier", "mid-" + name).set("createdAt", "2024-01-02T03:04:05Z");
    r.set("lastSeenAt", "2024-03-05T10:00:00Z").set("provides", "server").set("ownerId", owned ? "" : "42");
    r.set("sourceTitle", owned ? "" : "bob").set("publicAddress", "203.0.113.7");
    r.set("accessToken", "res-token-" + name).set("owned", owned ? "1" : "0").set("home", "0");
    r.set("synced", "0").set("relay", "1").set("presence", "1").set("httpsRequired", "0");
    r.set("publicAddressMatches", "1").set("dnsRebindingProtection", "0").set("natLoopbackSupported", "1");
    PlexElement connections(QStringLiteral("connections"));
    connections.add(connection("https", "127.0.0.1", port, QStringLiteral("https://127.0.0.1:%1").arg(port), true));
    r.add(connections);
    return r;
}

// Its "provides" value lacks "server" and its connection list is empty, so a client looking for
// servers has to pass over it.
PlexElement PlexAccountFake::playerResource(const QString& name)
{
    PlexElement r(QStringLiteral("resource"));
    r.set("name", name).set("product", "Plexamp").set("provides", "client,player,pubsub-player");
    r.set("clientIdentifier", "player-" + name).set("owned", "1").set("presence", "0");
    r.add(PlexElement(QStringLiteral("connections")));
    return r;
}

FakeReply PlexAccountFake::problem(const RecordedRequest& request, const QString& text)
{
    m_problems << QString::fromLatin1(request.method) + QLatin1Char(' ') + QString::fromUtf8(request.target) + ": " + text;
    return FakeReply::text(text, 400);
}

FakeReply PlexAccountFake::handle(const RecordedRequest& request)
{
    if (const QString wrong = identity.mismatch(request); !wrong.isEmpty())
        return problem(request, "identification headers: " + wrong);

    if (request.method == "POST" && request.path == QLatin1String("/api/v2/users/signin")) {
        if (!request.header("content-type").startsWith("application/json"))
            return problem(request, "the sign-in body is not JSON");
        const QByteArray raw = request.body;
        // The order is looked up in the raw bytes because a parsed QJsonObject keeps its keys
        // sorted, not as sent. For {"login":"a","password":"b","rememberMe":true} the positions
        // are 1, 13 and 28. A missing key gives -1, which fails one of the comparisons below.
        const qsizetype l = raw.indexOf("\"login\""), p = raw.indexOf("\"password\""), r = raw.indexOf("\"rememberMe\"");
        if (l < 0 || p < l || r < p)
            return problem(request, "sign-in keys out of order: " + QString::fromUtf8(raw.left(40)));
        const QJsonObject body = request.json().object();
        // Compared as a JSON boolean, so the text "true" or the number 1 is refused.
        if (body.value("rememberMe") != QJsonValue(true))
            return problem(request, "rememberMe is not true");
        const QStringList allowed{"login", "password", "rememberMe", "verificationCode"};
        for (const QString& key : body.keys())
            if (!allowed.contains(key))
                return problem(request, "unexpected sign-in key " + key);
        if (body.value("login").toString() != login || body.value("password").toString() != password) {
            PlexElement errors(QStringLiteral("errors"));
            errors.add(PlexElement(QStringLiteral("error")).set("code", "1001").set("message", "User could not be authenticated").set("status", "401"));
            return plexReply(request, errors, 401);
        }
        // Reached only with the right login and password, so wrong credentials answer 1001
        // whatever code was sent.
        if (verificationCode && body.value("verificationCode").toString() != *verificationCode) {
            PlexElement errors(QStringLiteral("errors"));
            errors.add(PlexElement(QStringLiteral("error")).set("code", "1029").set("message", "Please enter the verification code").set("status", "401"));
            return plexReply(request, errors, 401);
        }
        // Counted before the reply is built, because lastToken() reads the counter: the first
        // sign-in must hand out "acct-tok-1", not "acct-tok-0".
        ++m_signIns;
        PlexElement user(QStringLiteral("user"));
        user.set("id", 424242).set("uuid", "u-424242").set("username", username).set("title", username);
        user.set("email", login).set("friendlyName", "").set("locale", "").set("confirmed", "1");
        user.set("joinedAt", 1600000000).set("emailOnlyAuth", "0").set("hasPassword", "1").set("protected", "0");
        user.set("thumb", "https://example.invalid/users/u/avatar").set("authToken", lastToken());
        user.set("mailingListStatus", "active").set("mailingListActive", "1").set("scrobbleTypes", "");
        user.set("country", "DE").set("subscriptionDescription", "").set("restricted", "0").set("anonymous", "");
        user.set("home", "1").set("guest", "0").set("homeSize", 2).set("homeAdmin", "1").set("maxHomeSize", 15);
        user.set("rememberExpiresAt", 1900000000).set("twoFactorEnabled", verificationCode ? "1" : "0");
        user.add(PlexElement(QStringLiteral("subscription")).set("active", "0").set("status", "Inactive"));
        user.add(PlexElement(QStringLiteral("profile")).set("autoSelectAudio", "1").set("defaultAudioLanguage", "de")
                     .set("defaultSubtitleLanguage", "en").set("autoSelectSubtitle", "0")
                     .set("defaultSubtitleAccessibility", "0").set("defaultSubtitleForced", "0").set("watchedIndicator", "1"));
        return plexReply(request, user, 201);
    }

    if (request.method == "GET" && request.path == QLatin1String("/api/v2/resources")) {
        // The raw text is compared, so the order of the two keys counts as well as their values.
        if (request.rawQuery != "includeHttps=1&includeRelay=1")
            return problem(request, "resource query " + QString::fromUtf8(request.rawQuery));
        // Before the first sign-in lastToken() reads "acct-tok-0"; testing the counter keeps that
        // value from being accepted.
        if (m_signIns == 0 || request.header("X-Plex-Token") != lastToken().toUtf8())
            return FakeReply::withStatus(401, "<errors><error code=\"1001\" message=\"Unauthorized\"/></errors>");
        PlexElement list(QStringLiteral("resources"));
        list.set("size", resources.size());
        for (const PlexElement& resource : resources)
            list.add(resource);
        return plexReply(request, list);
    }
    return problem(request, "no such account service call");
}

} // namespace velorin::test
