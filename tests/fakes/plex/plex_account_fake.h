#pragma once

#include "plex_element.h"

#include <QStringList>

#include <optional>

namespace velorin::test {

// The Plex account service on 127.0.0.1: "api/v2/users/signin" and "api/v2/resources". It checks
// the X-Plex- headers, the JSON sign-in body with its keys in order and the resource query; anything
// wrong is answered 400 and noted in problems().
class PlexAccountFake {
public:
    PlexAccountFake();

    FakeHttpServer& http() { return m_http; }
    // Ends in "/": what the program's account base URL is set to.
    QString baseUrl() const { return m_http.baseUrl() + QLatin1Char('/'); }

    PlexClientIdentity identity;
    QString login = QStringLiteral("ann@example.com");
    QString password = QStringLiteral("pw");
    QString username = QStringLiteral("ann");
    // Set: the sign-in needs it as "verificationCode", else 401 with code 1029.
    std::optional<QString> verificationCode;
    // The resource elements of the list (servers and players).
    QList<PlexElement> resources;

    // Every sign-in hands out the next token: "acct-tok-1", "acct-tok-2", ….
    QString lastToken() const { return QStringLiteral("acct-tok-%1").arg(m_signIns); }
    int signIns() const { return m_signIns; }

    // A resource providing "server", owned, with one local connection to `port` on 127.0.0.1
    // (https uri first, as the account service lists it, then the plain address).
    static PlexElement serverResource(const QString& name, quint16 port, bool owned = true);
    static PlexElement playerResource(const QString& name);
    static PlexElement connection(const QString& protocol, const QString& address, quint16 port, const QString& uri,
                                  bool local, bool relay = false);

    QStringList problems() const { return m_problems; }

private:
    FakeReply handle(const RecordedRequest& request);
    FakeReply problem(const RecordedRequest& request, const QString& text);

    FakeHttpServer m_http;
    int m_signIns = 0;
    QStringList m_problems;
};

} // namespace velorin::test
