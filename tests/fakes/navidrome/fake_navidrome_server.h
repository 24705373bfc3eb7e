#pragma once

#include "support/fake_http_server.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace velorin::test {

// The two shapes of Navidrome's records.
enum class NavidromeModel {
    // 0.49: every key is sent; an album names its "artist" and "artistId".
    v0_49,
    // 0.55 and later, as 0.58 answers: the keys marked "omitempty" are left out when empty
    // (false, 0, "", null); a media file and an album carry the "participants" of each role
    // (what a test scripts, else one credit of each role the record names, with "artist" and
    // "albumArtist" the names joined for display) and the keys sent whatever their value
    // ("libraryId", "compilation", "missing", …); an album names no "artist" or "artistId".
    current,
};

// A Navidrome server on 127.0.0.1: "auth/login", the native API under "api/" (bearer token in
// "x-nd-authorization", lists with X-Total-Count) and the Subsonic API under "rest/" with
// f=json. It checks the login body, the headers, the Subsonic-API authentication block and the
// order of the query keys the client's calls fix, and that what a test scripted has the shape the
// server's definitions give (an artist's size is a number, a Subsonic-API song has id, isDir and
// title); anything wrong is noted in problems() (check it in the test's cleanup).
class FakeNavidromeServer {
public:
    FakeNavidromeServer(QString username, QString password);

    FakeHttpServer& http() { return m_http; }
    QString baseUrl() const;  // with the trailing "/"

    // The login answer handed out by the next sign-in; each sign-in issues a new bearer token.
    QJsonObject tokenAnswer() const;
    QString currentBearer() const { return m_bearer; }
    QString subsonicToken() const { return QStringLiteral("sstoken"); }
    QString subsonicSalt() const { return QStringLiteral("sssalt"); }
    QString userId() const { return QStringLiteral("uid-7"); }
    int loginCount() const { return m_logins; }
    // Native requests with the current bearer get 401 from now on, until the next sign-in.
    void expireToken() { m_expired = true; }
    void setLoginRefused(bool refused) { m_loginRefused = refused; }
    // Sign-ins are answered with a redirect of `status` to `location` (empty: answered as usual).
    void setLoginRedirect(const QString& location, int status)
    {
        m_loginRedirect = location;
        m_loginRedirectStatus = status;
    }
    // The server's data model the replies follow (0.49 unless set).
    void setModel(NavidromeModel model) { m_model = model; }
    NavidromeModel model() const { return m_model; }
    // What the server sends for `reply` scripted on the native or Subsonic-API `path` (no leading
    // "/"): its records completed with the keys the server always sends, in the model's shape.
    FakeReply answer(const QString& path, FakeReply reply) const;

    // A native GET path ("api/song") answers this list; a total sends X-Total-Count.
    void list(const QString& path, const QJsonArray& items, std::optional<qint64> total = std::nullopt);
    // Any native request of that method and path (a trailing "*" matches by prefix).
    void native(const QByteArray& method, const QString& path, const FakeReply& reply);
    // A Subsonic-API endpoint ("getGenres") answers {"subsonic-response": {status ok, …members}}.
    void subsonic(const QString& endpoint, const QJsonObject& members);
    void subsonicFail(const QString& endpoint, int code, const QString& message);

    QList<RecordedRequest> requests(const QString& path) const;  // path without the leading "/"
    QList<RecordedRequest> requests() const { return m_http.requests(); }
    QStringList problems() const { return m_problems; }

private:
    FakeReply handle(const RecordedRequest& request);
    FakeReply login(const RecordedRequest& request);
    FakeReply nativeRequest(const RecordedRequest& request);
    FakeReply subsonicRequest(const RecordedRequest& request);
    FakeReply problem(const RecordedRequest& request, const QString& text, int status = 400);

    FakeHttpServer m_http;
    QString m_username;
    QString m_password;
    QString m_bearer;
    int m_logins = 0;
    bool m_expired = false;
    bool m_loginRefused = false;
    QString m_loginRedirect;
    int m_loginRedirectStatus = 307;
    NavidromeModel m_model = NavidromeModel::v0_49;
    struct NativeRoute {
        QByteArray method;
        QString path;
        FakeReply reply;
    };
    QList<NativeRoute> m_native;
    QHash<QString, FakeReply> m_subsonic;
    QStringList m_problems;
};

} // namespace velorin::test
