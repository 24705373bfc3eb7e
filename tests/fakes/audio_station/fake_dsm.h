#pragma once

#include "support/fake_http_server.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QStringList>

#include <optional>

namespace velorin::test {

// A Synology DSM with Audio Station on 127.0.0.1 over FakeHttpServer. It lists its web APIs
// in SYNO.API.Info and checks every call against them: the path, the HTTP method, the API
// name, the method and version, the parameter names (form body for POST, query for GET) and,
// after sign-in, the session cookies (library calls) or "_sid" (stream and cover). Replies use
// the real envelope {"success":true,"data":…} / {"success":false,"error":{"code":…}}. Anything
// that does not fit is answered 400 and noted in problems(); tests check that list is empty.
class FakeDsm {
public:
    FakeDsm();

    FakeHttpServer& http() { return m_http; }
    // Ends in "/".
    QString baseUrl() const { return m_http.baseUrl() + QLatin1Char('/'); }
    quint16 port() const { return m_http.port(); }

    QString username = QStringLiteral("ann");
    QString password = QStringLiteral("pw");
    QString deviceName = QStringLiteral("shufangdiannao");  // the expected "device_name"
    // When set, a sign-in needs this one-time code: without it the answer is the "otp" error
    // carrying `otpToken`, which a later sign-in sends as "passwd" together with the code.
    std::optional<QString> otpCode;
    QString otpToken = QStringLiteral("T");
    // The device id handed out at sign-in; none when empty.
    QString did = QStringLiteral("D1");
    bool answerDid = true;  // false: sign-ins answer without "did" (the known one stays valid)
    // "set-cookie" values of a sign-in; by default "id=<sid>; path=/" and "smid=<n>; HttpOnly".
    std::optional<QStringList> setCookies;
    QString versionString = QStringLiteral("6.2.4-5063");  // empty: answer the version object 6.2.2

    // The API entries of SYNO.API.Info; unlist one to test its absence.
    void unlist(const QString& api) { m_unlisted.insert(api); }

    // Songs music_1…: song i is in album "Album <(i − 1) mod albums + 1>", whose artist is
    // "Artist <(album − 1) mod artists + 1>"; every fifth song is rated 5. Playlists
    // playlist_personal_normal/<p> hold songs 7 × (p − 1) + 1 … . Calling it again replaces the library.
    void generateLibrary(int songs, int albums, int artists, int playlists, int songsPerPlaylist = 3);
    QJsonObject songEntry(int index) const;
    QByteArray songText(int index) const;
    int songCount() const { return m_songs; }
    int albumCount() const { return m_albums; }
    int artistCount() const { return m_artists; }
    // The body every stream answers (with byte ranges).
    QByteArray audio = QByteArray(4096, 'a');
    QString audioType = QStringLiteral("audio/mpeg");
    QHash<QString, QString> lyrics;  // song id -> lyric text of getlyrics
    QJsonArray lyricSearchHits;      // the "lyrics" of searchlyrics

    // The session ends: every request with its cookies or sid is answered 401 until a new sign-in.
    void expireSession() { m_sid.clear(); }
    QString currentSid() const { return m_sid; }
    int signIns() const { return m_signIns; }
    // The calls of one API and method that reached the fake (with their parameters).
    QList<QList<QPair<QString, QString>>> calls(const QString& api, const QString& method) const;
    int apiInfoQueries() const;

    // Answers the next call of api and method (after its checks) with `reply`.
    void answerNext(const QString& api, const QString& method, const FakeReply& reply);

    QStringList problems() const { return m_problems; }
    void clearProblems() { m_problems.clear(); }

    static FakeReply success(const QJsonObject& data);
    static FakeReply failure(int code, int status = 200);

private:
    struct Api {
        QString path;
        int version;
    };
    FakeReply handle(const RecordedRequest& request);
    FakeReply apiCall(const RecordedRequest& request, const QString& path);
    FakeReply signIn(const QList<QPair<QString, QString>>& form);
    FakeReply library(const QString& api, const QString& method, const QHash<QString, QString>& params);
    FakeReply stream(const RecordedRequest& request);
    FakeReply problem(const RecordedRequest& request, const QString& text);
    bool checkParams(const RecordedRequest& request, const QString& call, const QList<QPair<QString, QString>>& params,
                     const QStringList& required, const QStringList& allowed);
    bool sessionCookiesSent(const RecordedRequest& request) const;
    QJsonObject apiInfo() const;
    QJsonObject albumEntry(int index) const;
    QJsonObject artistEntry(int index) const;
    QJsonObject playlistEntry(int index) const;
    QList<int> playlistSongs(int index) const;

    FakeHttpServer m_http;
    QHash<QString, Api> m_apis;
    QSet<QString> m_unlisted;
    int m_songs = 0, m_albums = 0, m_artists = 0, m_playlists = 0, m_perPlaylist = 0;
    QHash<int, int> m_ratings;  // song index -> rating set by the client
    QHash<int, QList<int>> m_playlistEdits;
    QHash<int, QString> m_playlistNames;
    int m_signIns = 0;
    QString m_sid;
    QStringList m_sessionPairs;  // the cookie pairs handed out with the current session
    QHash<QString, QList<FakeReply>> m_next;
    QList<QPair<QString, QList<QPair<QString, QString>>>> m_calls;
    QStringList m_problems;
};

} // namespace velorin::test
