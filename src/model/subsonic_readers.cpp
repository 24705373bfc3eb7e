/*
 * Reads Subsonic songs and albums from either the XML or the JSON form of a reply, and artists,
 * playlists and genres from XML. XmlFields and JsonFields offer the same small set of calls over
 * the two forms, and the templates songFrom and albumFrom hold a single mapping that works on
 * both, so a change to a field's rule reaches both forms. Numbers are strict: a malformed one
 * throws ReadError, while a missing one takes the default text given at the call. Songs and albums
 * end with their sort keys, which depend on the fields set before.
 */
#include "model/subsonic_readers.h"

#include "model/date_helpers.h"
#include "model/record_identity.h"
#include "model/json_fields.h"
#include "model/read_error.h"

namespace velorin {

namespace {

const QString kServerType = QStringLiteral("subsonic");
const QString kSection = QStringLiteral("default");

// Every record made here gets the same fixed section, as these readers take no section id.
template <typename R>
R withIdentity(const QString& serverId)
{
    return recordWithIdentity<R>(kServerType, serverId, kSection);
}

QString textAttr(const XmlNode& e, const char* name)
{
    return e.attribute(QLatin1String(name)).value_or(QString());
}

// Keeps a missing attribute apart from an empty one, which the fallbacks further down rely on.
std::optional<QString> optAttr(const XmlNode& e, const char* name)
{
    return e.attribute(QLatin1String(name));
}

// Decimal integer with an optional sign.
qint64 decimalInteger(const QString& text, const char* name)
{
    // Spaces around the number are allowed, so " -12 " reads as -12.
    const QString trimmed = text.trimmed();
    bool ok = !trimmed.isEmpty();
    for (qsizetype i = 0; ok && i < trimmed.size(); ++i) {
        const QChar c = trimmed[i];
        // A sign counts only in first place and with something after it, so a lone "-" is refused.
        ok = (c >= u'0' && c <= u'9') || (i == 0 && (c == u'-' || c == u'+') && trimmed.size() > 1);
    }
    // The loop has checked the characters; toLongLong then clears `ok` for a number outside the
    // 64-bit range, which throws below like any other bad text.
    const qint64 value = ok ? trimmed.toLongLong(&ok, 10) : 0;
    if (!ok)
        throw ReadError(QStringLiteral("Invalid radix-10 number (attribute \"%1\"): %2")
                            .arg(QLatin1String(name), text.left(64)));
    return value;
}

// The default text stands in for an absent attribute.
qint64 intAttr(const XmlNode& e, const char* name, const char* defaultText)
{
    // The default covers an absent attribute only. One that is present but empty reaches
    // decimalInteger as "" and throws.
    return decimalInteger(e.attribute(QLatin1String(name)).value_or(QString::fromLatin1(defaultText)), name);
}

// Strict like intAttr: an empty or malformed text throws, and the default is used only when the
// attribute is absent.
double realAttr(const XmlNode& e, const char* name, const char* defaultText)
{
    const QString text = e.attribute(QLatin1String(name)).value_or(QString::fromLatin1(defaultText));
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        throw ReadError(QStringLiteral("Invalid double (attribute \"%1\"): %2").arg(QLatin1String(name), text.left(64)));
    return value;
}

// Lets a record without a usable date take the time of reading, so the caller gets a time in
// either case.
QDateTime dateOrNow(const XmlNode& e, const char* name, const Clock& clock)
{
    auto parsed = parseDateTimeOrNull(optAttr(e, name));
    return parsed ? *parsed : clock.now();
}

// The fields of one item as the XML element holds them: attributes, and "artists" child elements.
struct XmlFields {
    // Held by reference, so the element must outlive this wrapper. The readers below build it as a
    // temporary for the length of one call.
    const XmlNode& e;

    std::optional<QString> text(const char* name) const { return optAttr(e, name); }
    qint64 integer(const char* name, const char* defaultText) const { return intAttr(e, name, defaultText); }
    double real(const char* name, const char* defaultText) const { return realAttr(e, name, defaultText); }
    // Counts child elements of every name, not just "artists"; songFrom picks its source of
    // artists by this.
    bool hasChildren() const { return !childElements(e).empty(); }
    template <class Visit>
    void forEachArtist(Visit visit) const
    {
        for (const XmlNode& child : childElements(e))
            if (child.name == QLatin1String("artists"))
                visit(textAttr(child, "name"), textAttr(child, "id"));
    }
};

// The same song as the JSON form of the API writes it: each attribute a member (a text, a
// number or a boolean), each kind of child element a member holding an array of objects.
struct JsonFields {
    // A reference as in XmlFields: the object must outlive the wrapper.
    const QJsonObject& o;

    // Gives a JSON value the text an XML attribute would have, so that both forms yield the same
    // records; an id sent as the number 42 becomes "42".
    static std::optional<QString> textOf(const QJsonValue& value)
    {
        switch (value.type()) {
        case QJsonValue::String: return value.toString();
        case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Double: {
            // toInteger gives 0 for a number that is not whole, so the comparison tells the two
            // apart: 4.0 is written "4", while 3.5 compares 0 with 3.5 and goes on to the general
            // form.
            const qint64 whole = value.toInteger();
            if (double(whole) == value.toDouble())
                return QString::number(whole);
            // 17 significant digits are enough to get the same double back from the text.
            return QString::number(value.toDouble(), 'g', 17);
        }
        default: return std::nullopt; // null, or an object or array: no attribute in XML either
        }
    }
    static std::optional<QString> textOf(const QJsonObject& object, const char* name)
    {
        return textOf(object.value(QLatin1String(name)));
    }

    std::optional<QString> text(const char* name) const { return textOf(o, name); }
    // Accepts a whole JSON number or a text that decimalInteger can read. Null and missing both
    // take the default; a boolean, object or array throws.
    qint64 integer(const char* name, const char* defaultText) const
    {
        const QJsonValue value = o.value(QLatin1String(name));
        if (value.isDouble()) {
            const qint64 whole = value.toInteger();
            // For 3.5, toInteger falls back to 0, which differs from 3.5, so the value is refused
            // and not silently cut. A true 0 compares equal and passes.
            if (double(whole) != value.toDouble())
                throw ReadError(QStringLiteral("Invalid radix-10 number (attribute \"%1\"): %2")
                                    .arg(QLatin1String(name), *textOf(value)));
            return whole;
        }
        // The default goes through the same parser as a server's text, so it has to be a valid
        // decimal integer itself.
        if (value.isNull() || value.isUndefined())
            return decimalInteger(QString::fromLatin1(defaultText), name);
        if (!value.isString())
            throw ReadError(QStringLiteral("Invalid radix-10 number (attribute \"%1\"): %2")
                                .arg(QLatin1String(name), json::textForm(value).left(64)));
        return decimalInteger(value.toString(), name);
    }
    double real(const char* name, const char* defaultText) const
    {
        const QJsonValue value = o.value(QLatin1String(name));
        if (value.isDouble())
            return value.toDouble();
        // An object or array turns into "" and a boolean into "true" or "false"; none of these
        // parse as a number, so they throw below.
        const QString text = value.isNull() || value.isUndefined() ? QString::fromLatin1(defaultText)
                                                                   : textOf(value).value_or(QString());
        bool ok = false;
        const double number = text.trimmed().toDouble(&ok);
        if (!ok)
            throw ReadError(QStringLiteral("Invalid double (attribute \"%1\"): %2").arg(QLatin1String(name), text.left(64)));
        return number;
    }
    // Finds what would be child elements in XML: an object or a non-empty array. An empty array
    // does not count, as it would leave no element behind.
    bool hasChildren() const
    {
        for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
            const QJsonValue value = it.value();
            if (value.isObject() || (value.isArray() && !value.toArray().isEmpty()))
                return true;
        }
        return false;
    }
    template <class Visit>
    void forEachArtist(Visit visit) const
    {
        // Takes a single object as well as an array of them. Any other value gives an empty array,
        // so nothing is visited.
        const QJsonValue artists = o.value(QLatin1String("artists"));
        const auto one = [&](const QJsonValue& entry) {
            // An entry that is not an object becomes an empty one and is still visited, with ""
            // for both name and id.
            const QJsonObject artist = entry.toObject();
            visit(textOf(artist, "name").value_or(QString()), textOf(artist, "id").value_or(QString()));
        };
        if (artists.isObject())
            one(artists);
        else
            for (const QJsonValue& entry : artists.toArray())
                one(entry);
    }
};

// One mapping of a song's fields for both forms of a reply.
template <class Fields>
Song songFrom(const Fields& f, const QString& serverId, const Clock& clock)
{
    // For fields the record holds as plain text: absent becomes "". Fields that may stay absent
    // call f.text directly.
    const auto text = [&](const char* name) { return f.text(name).value_or(QString()); };
    auto song = withIdentity<Song>(serverId);
    song.id = text("id");
    song.title = text("title");
    song.album = text("album");
    // "parent" steps in only when "albumId" is absent; an empty "albumId" is kept.
    song.albumId = f.text("albumId").value_or(text("parent"));
    if (f.hasChildren()) {
        // Only "artists" children count once the element has any child element.
        f.forEachArtist([&](QString name, QString id) {
            // Name and id are added together, even when one is empty, so that artists and
            // artistIds stay parallel.
            song.artists << std::move(name);
            song.artistIds << std::move(id);
        });
    } else {
        // Without children, the single artist comes from the item's own fields; each list gets one
        // entry, "" when the field is absent.
        song.artists = {text("artist")};
        song.artistIds = {text("artistId")};
    }
    // Disc and track default to 1, so for these songs the optional fields are set whenever the
    // read succeeds.
    song.discNumber = f.integer("discNumber", "1");
    song.track = f.integer("track", "1");
    song.year = f.integer("year", "1970");
    // The API's "coverArt"; "coverArtId" from servers that spell it so.
    song.coverArtId = f.text("coverArt");
    // Tests for absence, not emptiness: an empty "coverArt" stops the search.
    if (!song.coverArtId)
        song.coverArtId = f.text("coverArtId");
    song.size = f.integer("size", "0");
    song.rating = f.integer("userRating", "0");
    song.contentType = f.text("contentType");
    song.suffix = f.text("suffix");
    song.starred = parseDateTimeOrNull(f.text("starred"));
    song.duration = f.integer("duration", "0");
    song.bitRate = f.integer("bitRate", "0");
    song.path = f.text("path");
    song.playCount = f.integer("playCount", "0");
    const auto created = parseDateTimeOrNull(f.text("created"));
    // Unlike the starred time, which stays absent when there is none, a missing creation time
    // becomes the time of reading.
    song.createTime = created ? *created : clock.now();
    song.type = text("type");
    // Has to come after the title, artists and album are set, since the keys are derived from
    // them.
    computeSongSortKeys(song);
    return song;
}

template <class Fields>
Album albumFrom(const Fields& f, const QString& serverId, const Clock& clock)
{
    auto album = withIdentity<Album>(serverId);
    album.id = f.text("id").value_or(QString());
    // The server's own cover id (a folder or song id on some servers); none when it gave none,
    // for an id it never named is refused.
    album.coverArtId = f.text("coverArt").value_or(QString());
    // Takes "title", then "name", then "". An empty "title" still wins over "name", as only
    // absence moves on.
    album.title = f.text("title").value_or(f.text("name").value_or(QString()));
    // Unlike a song, an album without this field keeps an empty list, with no "" entry; the id
    // list below follows the same rule on its own.
    if (auto artist = f.text("artist"))
        album.artists = {*artist};
    if (auto artistId = f.text("artistId"))
        album.artistIds = {*artistId};
    album.year = f.integer("year", "1970");
    album.duration = f.integer("duration", "0");
    album.songCount = f.integer("songCount", "0");
    album.starred = parseDateTimeOrNull(f.text("starred"));
    // Read as a real number, so a fractional rating such as 4.5 is accepted here, while the
    // integer reader used for songs would throw on it.
    album.rating = f.real("userRating", "0");
    const auto created = parseDateTimeOrNull(f.text("created"));
    album.createdTime = created ? *created : clock.now();
    computeAlbumSortKeys(album);
    return album;
}

} // namespace

Song parseSubsonicSong(const XmlNode& e, const QString& serverId, const Clock& clock)
{
    return songFrom(XmlFields{e}, serverId, clock);
}

Song parseSubsonicJsonSong(const QJsonObject& object, const QString& serverId, const Clock& clock)
{
    return songFrom(JsonFields{object}, serverId, clock);
}

// Lets other code read a member by the same rules as the song and album readers: numbers and
// booleans become text, while null, objects and arrays are absent.
std::optional<QString> subsonicJsonText(const QJsonObject& object, const char* name)
{
    return JsonFields::textOf(object, name);
}

Album parseSubsonicAlbum(const XmlNode& e, const QString& serverId, const Clock& clock)
{
    return albumFrom(XmlFields{e}, serverId, clock);
}

Album parseSubsonicJsonAlbum(const QJsonObject& object, const QString& serverId, const Clock& clock)
{
    return albumFrom(JsonFields{object}, serverId, clock);
}

Artist parseSubsonicArtist(const XmlNode& e, const QString& serverId)
{
    auto artist = withIdentity<Artist>(serverId);
    artist.itemId = textAttr(e, "id");
    artist.name = textAttr(e, "name");
    artist.albumCount = intAttr(e, "albumCount", "0");
    // The picture's address, else the server's cover id for the artist.
    artist.artistImageUrl = optAttr(e, "artistImageUrl");
    // An empty address counts as none here. If "coverArt" is absent too, the field ends absent,
    // even where the address was an empty text.
    if (!artist.artistImageUrl || artist.artistImageUrl->isEmpty())
        artist.artistImageUrl = optAttr(e, "coverArt");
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
    // Only the exact text "true" makes the playlist public. An absent attribute compares unequal,
    // so it reads as private, as does "1".
    playlist.isPublic = optAttr(e, "public") == QStringLiteral("true");
    playlist.createTime = dateOrNow(e, "created", clock);
    playlist.updateTime = dateOrNow(e, "changed", clock);
    return playlist;
}

Genre parseSubsonicGenre(const XmlNode& e, const QString& serverId)
{
    // The genre's name is the text inside the element, not an attribute, and is passed for two of
    // the constructor's arguments.
    const QString name = e.textContent();
    return Genre(kServerType, serverId, kSection, name, name, intAttr(e, "songCount", "0"),
                 intAttr(e, "albumCount", "0"));
}

} // namespace velorin
