#pragma once

#include "plex_element.h"

#include <QHash>
#include <QMap>
#include <QStringList>

#include <optional>

namespace velorin::test {

// A Plex Media Server on 127.0.0.1 serving a generated music library in section "1" (plus a
// movie section "2"). It answers with Plex's element and attribute names, pages through
// X-Plex-Container-Start/-Size with totalSize, keeps ratings on the 0–10 scale, and checks every
// request: the token (header, or query for agents and streams), the identification headers, the
// path, and the query keys in the order the client must send them. Anything wrong is answered 400
// and noted in problems().
class PlexMediaServerFake {
public:
    PlexMediaServerFake();

    FakeHttpServer& http() { return m_http; }
    // Ends in "/".
    QString baseUrl() const { return m_http.baseUrl() + QLatin1Char('/'); }
    quint16 port() const { return m_http.port(); }

    PlexClientIdentity identity;
    // The token the server accepts.
    QString token = QStringLiteral("acct-tok-1");
    QString machineIdentifier = QStringLiteral("mid-4f2e");
    QString version = QStringLiteral("1.40.1.8227-c0dd5a73e");
    QString sectionKey = QStringLiteral("1");
    bool hasMusicSection = true;
    // The body of every media part ("/library/parts/…"); tests set an audio file's bytes.
    QByteArray partBody = QByteArray("fLaC");

    // Tracks have ratingKey i (1…songs), albums 1000000 + a, artists 2000000 + r, playlists
    // 3000000 + p. Track i is in album (i − 1) mod albums + 1 by artist (i − 1) mod artists + 1;
    // every fifth track is rated 10, every tenth has a lyric stream (id 5000000 + i). Playlist p
    // holds tracks 7 × (p − 1) + 1 on.
    void generateLibrary(int songs, int albums, int artists, int playlists, int songsPerPlaylist = 3);
    int songCount() const { return m_songs; }
    static QString partKeyOf(int track) { return QStringLiteral("/library/parts/%1/1700000000/file.flac").arg(track); }

    PlexElement track(int i) const;
    PlexElement album(int a) const;
    PlexElement artist(int r) const;
    // The ratings given through ":/rate", by rating key.
    QHash<QString, int> ratings;
    // Playlist entries (track rating keys) and titles, as edits left them.
    QMap<int, QStringList> playlistEntries;
    QMap<int, QString> playlistTitles;
    // Lyric stream id → lines (offset in ms, span texts); a stream not listed answers 404.
    QMap<QString, QList<QPair<qint64, QStringList>>> lyricStreams;

    QStringList problems() const { return m_problems; }

private:
    FakeReply handle(const RecordedRequest& request);
    FakeReply problem(const RecordedRequest& request, const QString& text);
    // The query keys must be `leading` in this order, then only keys of `trailing`, in its order.
    bool checkKeys(const RecordedRequest& request, const QStringList& leading, const QStringList& trailing = {});
    FakeReply container(const RecordedRequest& request, int total, const std::function<PlexElement(int)>& itemAt);
    FakeReply sectionAll(const RecordedRequest& request);
    FakeReply metadata(const RecordedRequest& request, const QString& rest);
    FakeReply playlists(const RecordedRequest& request);
    PlexElement playlist(int p) const;

    FakeHttpServer m_http;
    int m_songs = 0, m_albums = 0, m_artists = 0;
    QStringList m_problems;
};

} // namespace velorin::test
