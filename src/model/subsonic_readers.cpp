#include "model/subsonic_readers.h"

#include "model/date_helpers.h"
#include "model/record_identity.h"
#include "model/read_error.h"

namespace velorin {

namespace {

const QString kServerType = QStringLiteral("subsonic");
const QString kSection = QStringLiteral("default");

template <typename R>
R withIdentity(const QString& serverId)
{
    return recordWithIdentity<R>(kServerType, serverId, kSection);
}

QString textAttr(const XmlNode& e, const char* name)
{
    return e.attribute(QLatin1String(name)).value_or(QString());
}

std::optional<QString> optAttr(const XmlNode& e, const char* name)
{
    return e.attribute(QLatin1String(name));
}

// Decimal integer with an optional sign; the default text stands in for an absent attribute.
qint64 intAttr(const XmlNode& e, const char* name, const char* defaultText)
{
    const QString text = e.attribute(QLatin1String(name)).value_or(QString::fromLatin1(defaultText));
    const QString trimmed = text.trimmed();
    bool ok = !trimmed.isEmpty();
    for (qsizetype i = 0; ok && i < trimmed.size(); ++i) {
        const QChar c = trimmed[i];
        ok = (c >= u'0' && c <= u'9') || (i == 0 && (c == u'-' || c == u'+') && trimmed.size() > 1);
    }
    const qint64 value = ok ? trimmed.toLongLong(&ok, 10) : 0;
    if (!ok)
        throw ReadError(QStringLiteral("Invalid radix-10 number (attribute \"%1\"): %2")
                            .arg(QLatin1String(name), text.left(64)));
    return value;
}

double realAttr(const XmlNode& e, const char* name, const char* defaultText)
{
    const QString text = e.attribute(QLatin1String(name)).value_or(QString::fromLatin1(defaultText));
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        throw ReadError(QStringLiteral("Invalid double (attribute \"%1\"): %2").arg(QLatin1String(name), text.left(64)));
    return value;
}

QDateTime dateOrNow(const XmlNode& e, const char* name, const Clock& clock)
{
    auto parsed = parseDateTimeOrNull(optAttr(e, name));
    return parsed ? *parsed : clock.now();
}

} // namespace

Song parseSubsonicSong(const XmlNode& e, const QString& serverId, const Clock& clock)
{
    auto song = withIdentity<Song>(serverId);
    song.id = textAttr(e, "id");
    song.title = textAttr(e, "title");
    song.album = textAttr(e, "album");
    song.albumId = optAttr(e, "albumId").value_or(textAttr(e, "parent"));
    const auto children = childElements(e);
    if (!children.empty()) {
        // Only "artists" children count once the element has any child element.
        for (const XmlNode& child : children) {
            if (child.name != QLatin1String("artists"))
                continue;
            song.artists << textAttr(child, "name");
            song.artistIds << textAttr(child, "id");
        }
    } else {
        song.artists = {textAttr(e, "artist")};
        song.artistIds = {textAttr(e, "artistId")};
    }
    song.discNumber = intAttr(e, "discNumber", "1");
    song.track = intAttr(e, "track", "1");
    song.year = intAttr(e, "year", "1970");
    song.coverArtId = optAttr(e, "coverArtId");
    song.size = intAttr(e, "size", "0");
    song.rating = intAttr(e, "userRating", "0");
    song.contentType = optAttr(e, "contentType");
    song.suffix = optAttr(e, "suffix");
    song.starred = parseDateTimeOrNull(optAttr(e, "starred"));
    song.duration = intAttr(e, "duration", "0");
    song.bitRate = intAttr(e, "bitRate", "0");
    song.path = optAttr(e, "path");
    song.playCount = intAttr(e, "playCount", "0");
    song.createTime = dateOrNow(e, "created", clock);
    song.type = textAttr(e, "type");
    computeSongSortKeys(song);
    return song;
}

Album parseSubsonicAlbum(const XmlNode& e, const QString& serverId, const Clock& clock)
{
    auto album = withIdentity<Album>(serverId);
    album.id = textAttr(e, "id");
    // The server's own cover id where it gives one (a folder or song id on some servers).
    album.coverArtId = optAttr(e, "coverArt").value_or(album.id);
    album.title = optAttr(e, "title").value_or(textAttr(e, "name"));
    if (auto artist = optAttr(e, "artist"))
        album.artists = {*artist};
    if (auto artistId = optAttr(e, "artistId"))
        album.artistIds = {*artistId};
    album.year = intAttr(e, "year", "1970");
    album.duration = intAttr(e, "duration", "0");
    album.songCount = intAttr(e, "songCount", "0");
    album.starred = parseDateTimeOrNull(optAttr(e, "starred"));
    album.rating = realAttr(e, "userRating", "0");
    album.createdTime = dateOrNow(e, "created", clock);
    computeAlbumSortKeys(album);
    return album;
}

Artist parseSubsonicArtist(const XmlNode& e, const QString& serverId)
{
    auto artist = withIdentity<Artist>(serverId);
    artist.itemId = textAttr(e, "id");
    artist.name = textAttr(e, "name");
    artist.albumCount = intAttr(e, "albumCount", "0");
    artist.artistImageUrl = optAttr(e, "artistImageUrl");
    artist.starred = parseDateTimeOrNull(optAttr(e, "starred"));
    artist.rating = intAttr(e, "userRating", "0");
    artist.indexType = artistIndexLetter(optAttr(e, "name"));
    return artist;
}

Playlist parseSubsonicPlaylist(const XmlNode& e, const QString& serverId, const Clock& clock)
{
    auto playlist = withIdentity<Playlist>(serverId);
    playlist.itemId = textAttr(e, "id");
    playlist.name = textAttr(e, "name");
    playlist.owner = textAttr(e, "owner");
    playlist.songCount = intAttr(e, "songCount", "0");
    playlist.duration = intAttr(e, "duration", "0");
    playlist.isPublic = optAttr(e, "public") == QStringLiteral("true");
    playlist.createTime = dateOrNow(e, "created", clock);
    playlist.updateTime = dateOrNow(e, "changed", clock);
    return playlist;
}

Genre parseSubsonicGenre(const XmlNode& e, const QString& serverId)
{
    const QString name = e.textContent();
    return Genre(kServerType, serverId, kSection, name, name, intAttr(e, "songCount", "0"),
                 intAttr(e, "albumCount", "0"));
}

} // namespace velorin
