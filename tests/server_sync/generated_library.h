#pragma once

// A generated library served by the fake Subsonic server: songs in albums of 12, albums spread
// over a fixed number of artists, and a few playlists. Shared by the sync tests and bench_sync.

#include "fakes/navidrome/fake_navidrome_server.h"
#include "fakes/subsonic/fake_subsonic_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>

namespace velorin::test {

struct GeneratedLibrary {
    int songs = 0;
    int songsPerAlbum = 12;
    int artists = 2000;
    int playlists = 3;
    int songsPerPlaylist = 20;
    // Shapes of servers people run: UUID ids, covers named by the album folder's id, and album
    // names outside ASCII.
    bool realServerShapes = false;
    // A library as a large real one arrives: 32-hex ids in no order, titles and names in Latin,
    // accented Latin and Chinese, and creation dates in no order, so index inserts land at
    // random places as they do against a real server.
    bool scrambled = false;
    // Each album and its songs name a cover (coverArt), as a library with pictures does.
    bool covers = false;
    // The first this many songs carry an edited title (a library changed on the server).
    int retitled = 0;

    // Bumped by a test for a change the other fields do not show (songs dropped or replaced).
    int revision = 0;
    // Songs appended to a playlist by updatePlaylist, by playlist number: the server's own
    // state, which its answers change.
    mutable QHash<int, QList<int>> playlistAdditions;

    // When the library last changed, as getIndexes tells it (ms since the epoch): it moves
    // with every change of the fields above.
    qint64 lastModified() const { return 1577836800000LL + qint64(songs) * 1000 + qint64(retitled) * 10 + revision; }
    int albums() const { return (songs + songsPerAlbum - 1) / songsPerAlbum; }
    int artistCount() const { return qMin(artists, albums()); }
    int albumOf(int song) const { return song / songsPerAlbum; }
    int artistOfAlbum(int album) const { return album % artistCount(); }
};

namespace generated {

inline QByteArray escaped(const QString& text) { return text.toHtmlEscaped().toUtf8(); }

// A fixed bijective mix of 64 bits (splitmix64's finaliser): the same input, the same output.
inline quint64 mixed(quint64 x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

inline int kindIndex(const char* kind)
{
    static const QList<QByteArray> kinds{"s", "al", "ar", "pl", "folder"};
    return int(kinds.indexOf(QByteArray(kind))) + 1;
}

constexpr quint32 kScrambledNumberMask = 0x5a3c96e1u;

// "s12"; with real-server shapes a UUID whose last group holds the kind and the number;
// scrambled, 32 hex digits: 24 of a hash, then the number masked.
inline QByteArray idOf(const GeneratedLibrary& library, const char* kind, int n)
{
    if (library.scrambled) {
        const quint64 key = (quint64(kindIndex(kind)) << 32) | quint32(n);
        const QByteArray hash = QByteArray::number(mixed(key), 16).rightJustified(16, '0')
            + QByteArray::number(mixed(~key) >> 32, 16).rightJustified(8, '0');
        return hash + QByteArray::number(quint32(n) ^ kScrambledNumberMask, 16).rightJustified(8, '0');
    }
    if (!library.realServerShapes)
        return QByteArray(kind) + QByteArray::number(n);
    const qint64 tagged = qint64(kindIndex(kind)) * 100000000000LL + n;
    return "6f1e2d3c-4b5a-4978-8a6b-" + QByteArray::number(tagged, 16).rightJustified(12, '0');
}

// The number inside an id made by idOf.
inline int numberOf(const QString& id)
{
    if (id.size() == 32)
        return int(id.right(8).toUInt(nullptr, 16) ^ kScrambledNumberMask);
    if (id.size() == 36)
        return int(id.right(12).toLongLong(nullptr, 16) % 100000000000LL);
    qsizetype digits = 0;
    while (digits < id.size() && !id[digits].isDigit())
        ++digits;
    return id.mid(digits).toInt();
}

// Two words of Latin, accented Latin or Chinese picked by the hash of `n`.
inline QByteArray mixedScriptWords(quint64 n)
{
    static const char* const words[] = {"Morning", "River", "Echo", "Velvet", "Harbour", "Signal", "Café", "Été",
                                        "Señora", "Über", "Ångström", "Rêverie", "Łąka", "夜曲", "晴天", "稻香",
                                        "光年", "海边", "月亮", "青春", "Naïve", "Mañana", "Øresund", "Zürich"};
    constexpr int count = int(sizeof(words) / sizeof(words[0]));
    const quint64 h = mixed(n);
    return QByteArray(words[h % count]) + " " + words[(h >> 20) % count];
}

inline QByteArray albumName(const GeneratedLibrary& library, int album)
{
    if (library.scrambled)
        return mixedScriptWords(quint64(album) << 1) + " " + QByteArray::number(album);
    return "Album " + QByteArray::number(album) + (library.realServerShapes ? " 夏" : "");
}

inline QByteArray artistName(const GeneratedLibrary& library, int artist)
{
    if (library.scrambled)
        return mixedScriptWords((quint64(artist) << 1) | 1) + " " + QByteArray::number(artist);
    return "Artist " + QByteArray::number(artist);
}

inline QByteArray songTitle(const GeneratedLibrary& library, int n)
{
    const QByteArray edit = n < library.retitled ? QByteArray(" (edit)") : QByteArray();
    if (library.scrambled)
        return mixedScriptWords(quint64(n) << 8) + " " + QByteArray::number(n) + edit;
    return "Song " + QByteArray::number(n) + edit;
}

// In song order, or scrambled over five years.
inline QString createdOf(const GeneratedLibrary& library, int n)
{
    const qint64 offset = library.scrambled ? qint64(mixed(quint64(n) + 77) % (5 * 365 * 86400ULL)) : n;
    return QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC).addSecs(offset).toString(Qt::ISODate);
}

inline QByteArray coverOf(const GeneratedLibrary& library, int album)
{
    return library.realServerShapes || library.covers ? " coverArt=\"" + idOf(library, "folder", album) + "\"" : QByteArray();
}

inline QByteArray songElement(const GeneratedLibrary& library, int n, const char* tag = "song")
{
    const int album = library.albumOf(n);
    const int artist = library.artistOfAlbum(album);
    const QString created = createdOf(library, n);
    return QByteArray("<") + tag + " id=\"" + idOf(library, "s", n) + "\" parent=\"" + idOf(library, "al", album)
        + "\" title=\"" + songTitle(library, n) + "\" album=\"" + albumName(library, album)
        + "\" albumId=\"" + idOf(library, "al", album) + "\" artist=\"" + artistName(library, artist)
        + "\" artistId=\"" + idOf(library, "ar", artist) + "\"" + coverOf(library, album) + " track=\""
        + QByteArray::number(n % library.songsPerAlbum + 1) + "\" year=\"2001\" duration=\"215\" bitRate=\"320\""
        + " size=\"8600000\" suffix=\"mp3\" contentType=\"audio/mpeg\" type=\"music\" isDir=\"false\" path=\""
        + artistName(library, artist) + "/" + albumName(library, album) + "/" + QByteArray::number(n)
        + ".mp3\" created=\"" + created.toLatin1() + "\"/>";
}

inline QByteArray albumElement(const GeneratedLibrary& library, int album)
{
    const int artist = library.artistOfAlbum(album);
    const int first = album * library.songsPerAlbum;
    const int count = qMin(library.songsPerAlbum, library.songs - first);
    return "<album id=\"" + idOf(library, "al", album) + "\" name=\"" + albumName(library, album)
        + "\" artist=\"" + artistName(library, artist) + "\" artistId=\"" + idOf(library, "ar", artist) + "\""
        + coverOf(library, album) + " songCount=\"" + QByteArray::number(count) + "\" duration=\"" + QByteArray::number(count * 215)
        + "\" year=\"2001\" created=\"2020-01-01T00:00:00Z\"/>";
}

// The search3 payload of `count` songs from `offset` on.
inline QByteArray songPage(const GeneratedLibrary& library, int offset, int count)
{
    QByteArray xml = "<searchResult3>";
    for (int n = offset; n < qMin(library.songs, offset + count); ++n)
        xml += songElement(library, n);
    return xml + "</searchResult3>";
}

// The getAlbumList2 payload of `count` albums from `offset` on.
inline QByteArray albumPage(const GeneratedLibrary& library, int offset, int count)
{
    QByteArray xml = "<albumList2>";
    for (int a = offset; a < qMin(library.albums(), offset + count); ++a)
        xml += albumElement(library, a);
    return xml + "</albumList2>";
}

inline int intQuery(const RecordedRequest& request, const QString& key, int fallback)
{
    bool ok = false;
    const int value = request.query(key).toInt(&ok);
    return ok ? value : fallback;
}

} // namespace generated

// Scripts the endpoints a sign-in and a full synchronisation use.
inline void serveGeneratedLibrary(FakeSubsonicServer& server, std::shared_ptr<const GeneratedLibrary> library)
{
    using namespace generated;
    server.answer(QStringLiteral("getScanStatus"), [library](const RecordedRequest&) {
        return "<scanStatus scanning=\"false\" count=\"" + QByteArray::number(library->songs) + "\"/>";
    });
    server.answer(QStringLiteral("search3"), [library](const RecordedRequest& request) {
        return songPage(*library, intQuery(request, QStringLiteral("songOffset"), 0),
                        intQuery(request, QStringLiteral("songCount"), 20));
    });
    server.answer(QStringLiteral("getAlbumList2"), [library](const RecordedRequest& request) {
        return albumPage(*library, intQuery(request, QStringLiteral("offset"), 0), intQuery(request, QStringLiteral("size"), 10));
    });
    server.answer(QStringLiteral("getAlbum"), [library](const RecordedRequest& request) {
        const int album = numberOf(request.query(QStringLiteral("id")));
        QByteArray xml = albumElement(*library, album);
        xml.chop(2);
        xml += ">";
        for (int n = album * library->songsPerAlbum; n < qMin(library->songs, (album + 1) * library->songsPerAlbum); ++n)
            xml += songElement(*library, n);
        return xml + "</album>";
    });
    // The artist index is left out when nothing changed since the time asked about.
    server.answer(QStringLiteral("getIndexes"), [library](const RecordedRequest& request) {
        const QByteArray head = "<indexes lastModified=\"" + QByteArray::number(library->lastModified())
            + "\" ignoredArticles=\"\"";
        bool ok = false;
        const qint64 since = request.query(QStringLiteral("ifModifiedSince")).toLongLong(&ok);
        if (ok && library->lastModified() <= since)
            return head + "/>";
        QByteArray xml = head + "><index name=\"A\">";
        for (int r = 0; r < library->artistCount(); ++r)
            xml += "<artist id=\"" + idOf(*library, "ar", r) + "\" name=\"" + artistName(*library, r) + "\"/>";
        return xml + "</index></indexes>";
    });
    server.answer(QStringLiteral("getArtists"), [library](const RecordedRequest&) {
        QByteArray xml = "<artists ignoredArticles=\"\"><index name=\"A\">";
        for (int r = 0; r < library->artistCount(); ++r) {
            const int albums = (library->albums() - r + library->artistCount() - 1) / library->artistCount();
            xml += "<artist id=\"" + idOf(*library, "ar", r) + "\" name=\"" + artistName(*library, r)
                + "\" albumCount=\"" + QByteArray::number(albums) + "\"/>";
        }
        return xml + "</index></artists>";
    });
    auto playlistElement = [library](int p, bool withEntries) {
        const int count = qMin(library->songsPerPlaylist, library->songs);
        const QList<int> added = library->playlistAdditions.value(p);
        // each edit moves the playlist's change time on by a minute
        const QByteArray changed = QDateTime(QDate(2020, 1, 2), QTime(0, 0), Qt::UTC)
                                       .addSecs(60 * added.size())
                                       .toString(Qt::ISODate)
                                       .toLatin1();
        QByteArray xml = "<playlist id=\"" + idOf(*library, "pl", p) + "\" name=\"List " + QByteArray::number(p)
            + "\" owner=\"ann\" public=\"false\" songCount=\"" + QByteArray::number(count + added.size())
            + "\" duration=\"0\" created=\"2020-01-01T00:00:00Z\" changed=\"" + changed + "\"";
        if (!withEntries)
            return xml + "/>";
        xml += ">";
        for (int i = 0; i < count; ++i)
            xml += songElement(*library, (p * 7 + i * 13) % library->songs, "entry");
        for (int n : added)
            xml += songElement(*library, n, "entry");
        return xml + "</playlist>";
    };
    server.answer(QStringLiteral("updatePlaylist"), [library](const RecordedRequest& request) {
        QList<int>& added = library->playlistAdditions[numberOf(request.query(QStringLiteral("playlistId")))];
        for (const QString& id : request.queryValues(QStringLiteral("songIdToAdd")))
            added << numberOf(id);
        return QByteArray();
    });
    server.answer(QStringLiteral("getPlaylists"), [library, playlistElement](const RecordedRequest&) {
        QByteArray xml = "<playlists>";
        for (int p = 0; p < library->playlists; ++p)
            xml += playlistElement(p, false);
        return xml + "</playlists>";
    });
    server.answer(QStringLiteral("getPlaylist"), [playlistElement](const RecordedRequest& request) {
        return playlistElement(numberOf(request.query(QStringLiteral("id"))), true);
    });
}

namespace generated {

// A native list page by "_start" and "_end" ("_end" 0: all), with its total as the library holds
// it at the time of the request, for the current bearer only.
template <class Total, class Item>
FakeHttpServer::Handler nativePages(FakeNavidromeServer& server, Total totalOf, Item item)
{
    return [&server, totalOf, item](const RecordedRequest& request) {
        if (request.header("x-nd-authorization") != "Bearer " + server.currentBearer().toLatin1())
            return FakeReply::json(R"({"error":"Token expired"})", 401);
        const int total = totalOf();
        const int start = intQuery(request, QStringLiteral("_start"), 0);
        int end = intQuery(request, QStringLiteral("_end"), 0);
        if (end <= 0)
            end = total;
        QJsonArray items;
        for (int n = start; n < qMin(end, total); ++n)
            items.append(item(n));
        return server.answer(request.path.mid(1),
                             FakeReply::json(QJsonDocument(items)).withHeader("X-Total-Count", QByteArray::number(total)));
    };
}

} // namespace generated

// The same library through Navidrome's native API (no playlists).
inline void serveGeneratedLibrary(FakeNavidromeServer& server, std::shared_ptr<const GeneratedLibrary> library)
{
    using namespace generated;
    server.subsonic(QStringLiteral("getScanStatus"),
                    QJsonObject{{"scanStatus", QJsonObject{{"scanning", false}, {"count", library->songs}, {"folderCount", 1}}}});
    server.list(QStringLiteral("api/playlist"), QJsonArray{}, 0);
    server.http().route("GET", QStringLiteral("/api/song"), nativePages(server, [library] { return library->songs; }, [library](int n) {
        const int album = library->albumOf(n);
        const int artist = library->artistOfAlbum(album);
        return QJsonObject{{"id", QString::fromLatin1(idOf(*library, "s", n))},
                           {"title", QString::fromUtf8(songTitle(*library, n))},
                           {"album", QString::fromUtf8(albumName(*library, album))},
                           {"albumId", QString::fromLatin1(idOf(*library, "al", album))},
                           {"artist", QString::fromUtf8(artistName(*library, artist))},
                           {"artistId", QString::fromLatin1(idOf(*library, "ar", artist))},
                           {"hasCoverArt", false},
                           {"starred", false},
                           {"trackNumber", n % library->songsPerAlbum + 1},
                           {"year", 2001},
                           {"size", 8600000},
                           {"suffix", "mp3"},
                           {"path", QString::fromUtf8(artistName(*library, artist) + "/" + albumName(*library, album) + "/"
                                                      + QByteArray::number(n) + ".mp3")},
                           {"duration", 215.4},
                           {"bitRate", 320},
                           {"createdAt", createdOf(*library, n)}};
    }));
    server.http().route("GET", QStringLiteral("/api/album"), nativePages(server, [library] { return library->albums(); }, [library](int a) {
        const int artist = library->artistOfAlbum(a);
        return QJsonObject{{"id", QString::fromLatin1(idOf(*library, "al", a))},
                           {"name", QString::fromUtf8(albumName(*library, a))},
                           {"artist", QString::fromUtf8(artistName(*library, artist))},
                           {"artistId", QString::fromLatin1(idOf(*library, "ar", artist))},
                           {"maxYear", 2001},
                           {"songCount", library->songsPerAlbum},
                           {"duration", 2580.0},
                           {"starred", false},
                           {"createdAt", "2020-01-01T00:00:00Z"}};
    }));
    server.http().route("GET", QStringLiteral("/api/artist"), nativePages(server, [library] { return library->artistCount(); }, [library](int r) {
        return QJsonObject{{"id", QString::fromLatin1(idOf(*library, "ar", r))},
                           {"name", QString::fromUtf8(artistName(*library, r))},
                           {"albumCount", 1},
                           {"starred", false},
                           {"size", 1000}};
    }));
}

} // namespace velorin::test
