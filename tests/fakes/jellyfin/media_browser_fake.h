#pragma once

#include "support/fake_http_server.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

namespace velorin::test {

// A Jellyfin or Emby server on 127.0.0.1 over FakeHttpServer, serving a generated library.
// Every request is checked: the MediaBrowser authorization header (with the current token once
// signed in; Emby's subtitle stream carries it in the query instead), the path, the query keys
// with their exact case (required and allowed per call and kind) and the bodies. Anything
// wrong is answered 400 and noted in problems(); tests check that list is empty.
class MediaBrowserFake {
public:
    struct Identity {
        QString client = QStringLiteral("Velorin");
        QString device = QStringLiteral("shufangdiannao");
        QString deviceId = QStringLiteral("dev123");
        QString version = QStringLiteral("1.2.0");
    };

    explicit MediaBrowserFake(bool emby);

    bool isEmby() const { return m_emby; }
    FakeHttpServer& http() { return m_http; }
    // Ends in "/".
    QString baseUrl() const { return m_http.baseUrl() + QLatin1Char('/'); }

    Identity identity;
    QString username = QStringLiteral("ann");
    QString password = QStringLiteral("pw");
    QString userId = QStringLiteral("u1");
    QString sectionId = QStringLiteral("lib-music");
    // The user views; by default one music library (sectionId) and one of movies. Every music
    // view is a section the library is served under.
    QJsonArray views;
    // Put before the name of every generated song, album, artist and playlist: a test that
    // copies two sections changes it between them, as another library holds other items.
    QString namePrefix;
    QString serverVersion = QStringLiteral("4.8.1");
    QJsonValue scheduledTasks;
    QJsonArray lyricLines;       // Jellyfin "Lyrics"
    QJsonArray trackEvents;      // Emby "TrackEvents"
    // What "Audio/<song id>/stream" answers for every song of the library, as stored.
    QByteArray streamAudio = QByteArrayLiteral("fLaC\0\0\0\x22 fake audio");
    QByteArray streamContentType = "audio/flac";
    // A stream asked in another format ("audioCodec") comes in that format, as a server's
    // transcoder sends it: a short tone encoded by ffmpeg (mp3, aac or opus), with its type.
    struct Transcoded {
        QByteArray audio;
        QByteArray contentType;
    };
    static Transcoded transcoded(const QString& codec);

    // Which items have a primary picture, as the server tells by its tags: every album and artist
    // but these, and no song but these. "Items/<id>/Images/Primary" answers the picture of an
    // item that has one and 404 otherwise, as a real server does.
    QSet<QString> withoutPicture;
    QSet<QString> songsWithPicture;
    // The tag the server gives the picture of an item.
    static QString pictureTag(const QString& id) { return QStringLiteral("pic-") + id; }

    // Songs s1…, albums al1…, artists ar1…, playlists p1…. Song i is in album (i − 1) mod albums + 1,
    // by artist (i − 1) mod artists + 1, at "/music/Album <album>/<i>.flac"; every fifth song, fourth
    // album and third artist is a favourite. Playlist p holds entries e1… of songs from 7 × (p − 1) + 1 on.
    // Calling it again replaces the library. Of the two genres "/Genres" lists, g1 ("Rock")
    // holds the odd songs and g2 ("Jazz") the even ones; an album or an artist is in each genre
    // one of its songs is in, and a "GenreIds" filter answers only those.
    void generateLibrary(int songs, int albums, int artists, int playlists, int songsPerPlaylist = 3);
    QJsonObject songItem(int index) const;
    // The song index of entry `entry` (from 1) of playlist `playlist`.
    int playlistEntrySong(int playlist, int entry) const;
    int songCount() const { return m_songs; }

    // Every token handed out so far stops working; the next sign-in gives a new one.
    void expireTokens() { m_validToken.reset(); }
    std::optional<QString> currentToken() const { return m_validToken; }
    // Accepts a token the client was given by other means.
    void acceptToken(const QString& token) { m_validToken = token; }
    int signIns() const { return m_signIns; }

    // Answers the next request for method and path (after its checks) with `reply`.
    void answerNext(const QByteArray& method, const QString& path, const FakeReply& reply);
    // The playlist item as the server has it now (its name after any rename).
    QJsonObject playlistNow(int index) const { return playlistItem(index); }

    QStringList problems() const { return m_problems; }
    void clearProblems() { m_problems.clear(); }

    // Every answer given so far, for checks of their shape.
    struct SentReply {
        QByteArray method;
        QString path;
        int status = 0;
        QByteArray body;
    };
    QList<SentReply> replies() const { return m_replies; }

private:
    FakeReply handle(const RecordedRequest& request);
    FakeReply route(const RecordedRequest& request);
    bool checkAuthorization(const RecordedRequest& request, bool signIn);
    bool checkQuery(const RecordedRequest& request, const QStringList& required, const QStringList& allowed = {});
    FakeReply problem(const RecordedRequest& request, const QString& text);
    bool isMusicSection(const QString& id) const;
    FakeReply userItems(const RecordedRequest& request);
    FakeReply itemById(const QString& id) const;
    bool hasPicture(const QString& id) const;
    FakeReply picture(const RecordedRequest& request, const QString& id);
    QJsonObject albumItem(int index) const;
    QJsonObject artistItem(int index) const;
    QJsonObject playlistItem(int index) const;
    // Whether the item (s…, al… or ar…) is in the genre of the request's "GenreIds", if it has one.
    bool inRequestedGenre(const RecordedRequest& request, const QString& id) const;
    FakeReply page(const QJsonArray& all, const RecordedRequest& request, const QString& startKey,
                   const QString& limitKey) const;
    FakeReply page(int total, const std::function<QJsonObject(int)>& itemAt, const RecordedRequest& request,
                   const QString& startKey, const QString& limitKey) const;

    bool m_emby;
    FakeHttpServer m_http;
    int m_songs = 0, m_albums = 0, m_artists = 0, m_playlists = 0, m_perPlaylist = 0, m_newPlaylists = 0;
    QHash<int, QString> m_playlistNames; // renamed playlists
    int m_signIns = 0;
    std::optional<QString> m_validToken;
    QHash<QString, QList<FakeReply>> m_next;
    QStringList m_problems;
    QList<SentReply> m_replies;
};

} // namespace velorin::test
