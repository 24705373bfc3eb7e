/*
 * Answers the sign-in, native API and Subsonic API requests of a Navidrome client with replies
 * scripted by a test, and checks each request before it is answered. handle() receives what m_http
 * gets and passes it to login(), nativeRequest() or subsonicRequest() by its path; the last two
 * look up the scripted reply and send it through answer(), which shapes it to the chosen model.
 * login() stores the bearer token that nativeRequest() later compares, so a native call needs a
 * sign-in first, while a Subsonic call carries its own salt and token. Requests that break a rule
 * end in problem(), which notes them in m_problems and builds the error reply; a refused password
 * or an expired token gets a plain 401 without a note.
 */
#include "fakes/navidrome/fake_navidrome_server.h"

#include "fakes/subsonic/query_pattern.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace velorin::test {

namespace {

// The six authentication keys, handed to queryOrderProblem() beside a Subsonic pattern. Only the
// keys are listed here; subsonicRequest() compares their values itself.
const QStringList kAuthForm{QStringLiteral("u"), QStringLiteral("t"), QStringLiteral("s"), QStringLiteral("f"),
                            QStringLiteral("v"), QStringLiteral("c")};

// Native paths whose query the client fixes; the id in the middle of a path is a wildcard.
QStringList nativePattern(const QByteArray& method, const QString& path)
{
    // Each "[^/]+" takes exactly one path segment, so "api/playlist/p1/tracks" matches but
    // "api/playlist/p1/tracks/3" does not. The paths compared here have no leading slash.
    static const QRegularExpression kTracks(QStringLiteral("^api/playlist/[^/]+/tracks$"));
    // The lists keep a different order per path: "_end" comes first here, "_start" first for
    // albums and playlists. They go to queryOrderProblem() as they stand, so don't sort them into
    // one common order.
    if (method == "GET" && path == QLatin1String("api/song"))
        return {QStringLiteral("_end"), QStringLiteral("_order"), QStringLiteral("_sort"), QStringLiteral("_start"),
                QStringLiteral("album_id?"), QStringLiteral("artist_id?"), QStringLiteral("starred?"),
                QStringLiteral("title?"), QStringLiteral("rating?"), QStringLiteral("suffix?")};
    if (method == "GET" && path == QLatin1String("api/album"))
        return {QStringLiteral("_start"), QStringLiteral("_end"), QStringLiteral("_order"), QStringLiteral("_sort"),
                QStringLiteral("artist_id?"), QStringLiteral("name?"), QStringLiteral("rating?"),
                QStringLiteral("starred?")};
    if (method == "GET" && path == QLatin1String("api/artist"))
        return {QStringLiteral("_end"), QStringLiteral("_order"), QStringLiteral("_sort"), QStringLiteral("_start"),
                QStringLiteral("name?"), QStringLiteral("rating?"), QStringLiteral("starred?")};
    if (method == "GET" && path == QLatin1String("api/playlist"))
        return {QStringLiteral("_start"), QStringLiteral("_end"), QStringLiteral("_sort")};
    if (method == "GET" && kTracks.match(path).hasMatch())
        return {QStringLiteral("_end"), QStringLiteral("_order"), QStringLiteral("_sort"), QStringLiteral("_start"),
                QStringLiteral("playlist_id")};
    if (method == "DELETE" && kTracks.match(path).hasMatch())
        return {QStringLiteral("id*")};
    // An empty list means that nativeRequest() skips the query check, so a path not named above
    // may carry other query keys and still be answered.
    return {};
}

QStringList subsonicPattern(const QString& endpoint)
{
    // The place of "@auth" differs too: getSongsByGenre and scrobble have it last, the other
    // endpoints first.
    static const QHash<QString, QStringList> kPatterns{
        {QStringLiteral("getGenres"), {QStringLiteral("@auth")}},
        {QStringLiteral("getScanStatus"), {QStringLiteral("@auth")}},
        {QStringLiteral("getSimilarSongs"), {QStringLiteral("@auth"), QStringLiteral("id"), QStringLiteral("count")}},
        {QStringLiteral("getSongsByGenre"),
         {QStringLiteral("genre"), QStringLiteral("count"), QStringLiteral("offset"), QStringLiteral("@auth")}},
        {QStringLiteral("getArtistInfo"), {QStringLiteral("@auth"), QStringLiteral("id")}},
        {QStringLiteral("star"),
         {QStringLiteral("@auth"), QStringLiteral("id?"), QStringLiteral("albumId?"), QStringLiteral("artistId?")}},
        {QStringLiteral("unstar"),
         {QStringLiteral("@auth"), QStringLiteral("id?"), QStringLiteral("albumId?"), QStringLiteral("artistId?")}},
        {QStringLiteral("setRating"), {QStringLiteral("@auth"), QStringLiteral("id"), QStringLiteral("rating")}},
        {QStringLiteral("scrobble"),
         {QStringLiteral("id"), QStringLiteral("submission"), QStringLiteral("time"), QStringLiteral("@auth")}},
    };
    // An endpoint outside the table gives an empty list, which subsonicRequest() answers with 404.
    // A new endpoint therefore needs an entry here as well as a scripted reply, unlike a native
    // path, where an empty list only skips the check.
    return kPatterns.value(endpoint);
}

// Decides which keys answer() fills in and which list of droppable keys applies. Artists,
// playlists, Subsonic answers and error replies are all "none": nothing is filled in for them.
enum class RecordKind { none, album, mediaFile };

// The keys that Navidrome 0.55+ marks "omitempty": of a media file's or an album's record (its
// annotations and the tags few files carry), and of the other answers (artists, the Subsonic API).
bool droppedWhenEmpty(const QString& key, RecordKind kind)
{
    static const QStringList kRecordKeys{
        QStringLiteral("playCount"),    QStringLiteral("playDate"),      QStringLiteral("rating"),
        QStringLiteral("ratedAt"),      QStringLiteral("starred"),       QStringLiteral("starredAt"),
        QStringLiteral("averageRating"), QStringLiteral("skipped"),      QStringLiteral("skippedAt"),
        QStringLiteral("discSubtitle"), QStringLiteral("date"),          QStringLiteral("originalDate"),
        QStringLiteral("releaseDate"),  QStringLiteral("comment"),       QStringLiteral("bpm"),
        QStringLiteral("catalogNum"),   QStringLiteral("sortTitle"),     QStringLiteral("sortAlbumName"),
        QStringLiteral("sortArtistName"), QStringLiteral("sortAlbumArtistName"), QStringLiteral("mbzRecordingID"),
        QStringLiteral("mbzAlbumId"),   QStringLiteral("mbzArtistId"),   QStringLiteral("mbzAlbumArtistId"),
        QStringLiteral("discs"),        QStringLiteral("tags"),          QStringLiteral("description")};
    // "size" is in this list but not in the one above: an artist with size 0 loses the key, an
    // album with size 0 keeps it.
    static const QStringList kOtherKeys{QStringLiteral("starred"),  QStringLiteral("starredAt"), QStringLiteral("albumCount"),
                                        QStringLiteral("songCount"), QStringLiteral("size"),      QStringLiteral("artist"),
                                        QStringLiteral("artistId"), QStringLiteral("playCount"), QStringLiteral("rating")};
    return (kind == RecordKind::none ? kOtherKeys : kRecordKeys).contains(key);
}

bool isEmptyValue(const QJsonValue& value)
{
    // Arrays and objects do not count as empty, whatever they hold: a playCount of 0 is dropped,
    // but "discs" as {} or "tags" as {} stays.
    return value.isNull() || (value.isBool() && !value.toBool()) || (value.isDouble() && value.toDouble() == 0)
        || (value.isString() && value.toString().isEmpty());
}

// Works through the whole tree with the same kind, so keys of nested objects are judged by the
// outer record's list: a credit inside an album's "participants" loses a "rating" of 0 just as the
// album does.
QJsonValue withoutEmptyKeys(const QJsonValue& value, RecordKind kind)
{
    if (value.isArray()) {
        QJsonArray list;
        // List items have no key of their own and are never removed, so a list keeps its length
        // and order.
        for (const QJsonValue& item : value.toArray())
            list.append(withoutEmptyKeys(item, kind));
        return list;
    }
    if (!value.isObject())
        return value;
    QJsonObject object;
    const QJsonObject source = value.toObject();
    // The value is tested as it was before its own keys are thinned out. An object that ends up
    // with no keys is still inserted as {}.
    for (auto it = source.begin(); it != source.end(); ++it)
        if (!(droppedWhenEmpty(it.key(), kind) && isEmptyValue(it.value())))
            object.insert(it.key(), withoutEmptyKeys(it.value(), kind));
    return object;
}

// The records a native path answers with; a playlist's tracks are media files with an entry id.
RecordKind recordKindOf(const QString& path)
{
    // The id is optional: both the list "api/album" and the single "api/album/al1" hold album
    // records.
    static const QRegularExpression kAlbum(QStringLiteral("^api/album(/[^/]+)?$"));
    // "api/playlist/p1/tracks" holds media files, while "api/playlist" and "api/playlist/p1" match
    // neither pattern and fall through to none.
    static const QRegularExpression kMediaFile(QStringLiteral("^api/(song(/[^/]+)?|playlist/[^/]+/tracks)$"));
    if (kAlbum.match(path).hasMatch())
        return RecordKind::album;
    if (kMediaFile.match(path).hasMatch())
        return RecordKind::mediaFile;
    return RecordKind::none;
}

// What a test scripted wins over a default, even an explicit null, since contains() asks for the
// key and not for its value.
void insertMissing(QJsonObject& record, const QString& key, const QJsonValue& value)
{
    if (!record.contains(key))
        record.insert(key, value);
}

// A credited artist as 0.58 sends it: the artist record the credit holds, of which only the
// keys without "omitempty" are there for an artist read from the credits.
QJsonObject credit(QJsonObject artist)
{
    // "missing" is in neither list of droppable keys, so this false is still there after
    // withoutEmptyKeys().
    insertMissing(artist, QStringLiteral("missing"), false);
    return artist;
}

QJsonArray participant(const QJsonObject& record, const QString& idKey, const QString& nameKey)
{
    // A credit needs a name. With an id alone the list comes back empty and the caller leaves the
    // role out; with a name alone the credit is made with an empty id.
    const QString name = record.value(nameKey).toString();
    if (name.isEmpty())
        return {};
    return QJsonArray{credit({{QStringLiteral("id"), record.value(idKey).toString()}, {QStringLiteral("name"), name}})};
}

// The record's "participants": the ones a test scripted, else one credit of each role it names.
QJsonObject participantsOf(const QJsonObject& record)
{
    QJsonObject participants;
    // Only an object counts as scripted; null or a list here leads to the credits derived from the
    // names below. A scripted object is taken whole, so roles it lacks are not added from those
    // names.
    if (record.value(QLatin1String("participants")).isObject()) {
        const QJsonObject scripted = record.value(QLatin1String("participants")).toObject();
        for (auto role = scripted.begin(); role != scripted.end(); ++role) {
            QJsonArray credits;
            for (const QJsonValue& artist : role.value().toArray())
                credits.append(credit(artist.toObject()));
            participants.insert(role.key(), credits);
        }
        return participants;
    }
    // completed() has already copied the artist into a missing album artist by now. A record
    // scripted with only artist "A" and artistId "ar1" thus gets both roles, each crediting ar1.
    if (const QJsonArray artists = participant(record, QStringLiteral("albumArtistId"), QStringLiteral("albumArtist"));
        !artists.isEmpty())
        participants.insert(QStringLiteral("albumartist"), artists);
    if (const QJsonArray artists = participant(record, QStringLiteral("artistId"), QStringLiteral("artist"));
        !artists.isEmpty())
        participants.insert(QStringLiteral("artist"), artists);
    return participants;
}

// Lower case only, with articles left in place: "The Band" gives "the band". A missing or
// non-string name gives an empty string.
QString orderName(const QJsonValue& name) { return name.toString().toLower(); }

// The keys of a media file that 0.58 sends whatever their value (no "omitempty"), with the
// values of a file whose tags leave them empty.
void completeCurrentMediaFile(QJsonObject& record)
{
    insertMissing(record, QStringLiteral("libraryId"), 1);
    insertMissing(record, QStringLiteral("libraryPath"), QStringLiteral("/music"));
    insertMissing(record, QStringLiteral("libraryName"), QStringLiteral("Music Library"));
    // Derived from the album, so songs of album "al1" share the folder "fo-al1" unless a test
    // scripts another. Without an albumId it is just "fo-".
    insertMissing(record, QStringLiteral("folderId"), QStringLiteral("fo-") + record.value(QLatin1String("albumId")).toString());
    insertMissing(record, QStringLiteral("album"), QString());
    insertMissing(record, QStringLiteral("artistId"), QString());
    insertMissing(record, QStringLiteral("hasCoverArt"), false);
    // None of these keys is in the record list of droppedWhenEmpty(), so the zeros are sent.
    // Adding one there would make the default disappear again.
    for (const char* key : {"year", "originalYear", "releaseYear", "size", "duration", "bitRate", "sampleRate",
                            "bitDepth", "channels", "bookmarkPosition"})
        insertMissing(record, QLatin1String(key), 0);
    insertMissing(record, QStringLiteral("suffix"), QString());
    // The order names are read from the record as it is now, so a scripted album "Blue" gives
    // "blue" and one left out gives an empty string.
    insertMissing(record, QStringLiteral("orderAlbumName"), orderName(record.value(QLatin1String("album"))));
    insertMissing(record, QStringLiteral("orderArtistName"), orderName(record.value(QLatin1String("artist"))));
    insertMissing(record, QStringLiteral("orderAlbumArtistName"), orderName(record.value(QLatin1String("albumArtist"))));
    insertMissing(record, QStringLiteral("compilation"), false);
    // A string holding the text of an empty JSON list, not a JSON array.
    insertMissing(record, QStringLiteral("lyrics"), QStringLiteral("[]"));
    insertMissing(record, QStringLiteral("explicitStatus"), QString());
    // Unknown gains and peaks are sent as null, which differs from a gain of 0; the keys stay
    // because they are not among the droppable ones.
    for (const char* key : {"rgAlbumGain", "rgAlbumPeak", "rgTrackGain", "rgTrackPeak"})
        insertMissing(record, QLatin1String(key), QJsonValue::Null);
    insertMissing(record, QStringLiteral("missing"), false);
    // Relies on completed() having set createdAt first; otherwise there would be no time to copy.
    insertMissing(record, QStringLiteral("birthTime"), record.value(QLatin1String("createdAt")));
}

// The same of an album.
void completeCurrentAlbum(QJsonObject& record)
{
    insertMissing(record, QStringLiteral("libraryId"), 1);
    insertMissing(record, QStringLiteral("libraryPath"), QStringLiteral("/music"));
    insertMissing(record, QStringLiteral("libraryName"), QStringLiteral("Music Library"));
    for (const char* key : {"maxYear", "minYear", "maxOriginalYear", "minOriginalYear", "songCount", "duration"})
        insertMissing(record, QLatin1String(key), 0);
    insertMissing(record, QStringLiteral("compilation"), false);
    insertMissing(record, QStringLiteral("orderAlbumName"), orderName(record.value(QLatin1String("name"))));
    insertMissing(record, QStringLiteral("orderAlbumArtistName"), orderName(record.value(QLatin1String("albumArtist"))));
    // A list, unlike the single folderId of a media file, but built the same way: album "al1"
    // gives ["fo-al1"], the folder its songs name by default.
    insertMissing(record, QStringLiteral("folderIds"), QJsonArray{QStringLiteral("fo-") + record.value(QLatin1String("id")).toString()});
    insertMissing(record, QStringLiteral("explicitStatus"), QString());
    insertMissing(record, QStringLiteral("externalInfoUpdatedAt"), QJsonValue::Null);
    insertMissing(record, QStringLiteral("genre"), QString());
    insertMissing(record, QStringLiteral("missing"), false);
    // Needs createdAt to be set already, as birthTime does for a media file.
    insertMissing(record, QStringLiteral("importedAt"), record.value(QLatin1String("createdAt")));
}

// The keys each record of the server's model always carries, with the values a library whose
// tags leave them empty gives (the album artist falls back to the artist, as the scanner does).
QJsonObject completed(QJsonObject record, RecordKind kind, NavidromeModel model)
{
    // This has to come first: participantsOf() and the order names read the album artist, and for
    // the current model an album loses its "artist" further down.
    insertMissing(record, QStringLiteral("albumArtist"), record.value(QLatin1String("artist")).toString());
    insertMissing(record, QStringLiteral("albumArtistId"), record.value(QLatin1String("artistId")).toString());
    if (model == NavidromeModel::current) {
        // createdAt goes in before updatedAt, which copies it. A record with a scripted createdAt
        // and no updatedAt gets the same time for both.
        insertMissing(record, QStringLiteral("createdAt"), QStringLiteral("2024-01-01T00:00:00Z"));
        insertMissing(record, QStringLiteral("updatedAt"), record.value(QLatin1String("createdAt")));
    }
    if (kind == RecordKind::mediaFile) {
        insertMissing(record, QStringLiteral("artist"), QString());
        insertMissing(record, QStringLiteral("path"), QString());
        insertMissing(record, QStringLiteral("trackNumber"), 0);
        insertMissing(record, QStringLiteral("discNumber"), 0);
        insertMissing(record, QStringLiteral("genre"), QString());
        // For the current model updatedAt is set above, so this changes nothing there. For the
        // older one it takes createdAt, or the fixed time if the record has none, and does not add
        // createdAt itself.
        insertMissing(record, QStringLiteral("updatedAt"),
                      record.value(QLatin1String("createdAt")).toString(QStringLiteral("2024-01-01T00:00:00Z")));
        if (model == NavidromeModel::current) {
            // The credits, and the display names beside them ("artist" joins the names).
            record.insert(QStringLiteral("participants"), participantsOf(record));
            completeCurrentMediaFile(record);
        }
        return record;
    }
    insertMissing(record, QStringLiteral("genres"), QJsonArray{});
    insertMissing(record, QStringLiteral("size"), 0);
    if (model == NavidromeModel::current) {
        // A plain insert, not insertMissing(): scripted participants are read first and then
        // replaced by a copy in which each credit also has its "missing" key.
        record.insert(QStringLiteral("participants"), participantsOf(record));
        // Removed only after participantsOf() has read them; earlier, the "artist" role would be
        // lost. Media files keep both keys.
        record.remove(QStringLiteral("artist"));
        record.remove(QStringLiteral("artistId"));
        completeCurrentAlbum(record);
    }
    return record;
}

QJsonValue completedRecords(const QJsonValue& value, RecordKind kind, NavidromeModel model)
{
    // A single record and a list of them take the same path through completed(). List items that
    // are not objects are passed on unchanged.
    if (value.isObject())
        return completed(value.toObject(), kind, model);
    QJsonArray list;
    for (const QJsonValue& item : value.toArray())
        list.append(item.isObject() ? QJsonValue(completed(item.toObject(), kind, model)) : item);
    return list;
}

FakeReply subsonicJson(QJsonObject members)
{
    // These three members replace whatever the caller passed under the same keys. For the current
    // model answer() later puts another serverVersion in place of this one.
    members.insert(QStringLiteral("version"), QStringLiteral("1.16.1"));
    members.insert(QStringLiteral("type"), QStringLiteral("navidrome"));
    members.insert(QStringLiteral("serverVersion"), QStringLiteral("0.49.3"));
    // Filled in only when absent, so that the "failed" from subsonicFail() is kept.
    if (!members.contains(QStringLiteral("status")))
        members.insert(QStringLiteral("status"), QStringLiteral("ok"));
    return FakeReply::json(QJsonDocument(QJsonObject{{QStringLiteral("subsonic-response"), members}}));
}

// What the server's own definitions say of the records a test scripted: a native artist's size
// is a number (bytes), and a song of the Subsonic API carries its required id, isDir and title.
QStringList shapeProblems(const QString& path, const QJsonValue& value, const QString& key = {})
{
    // Walks the reply from the outside in; `key` is the name under which the value was found and
    // is empty for the outermost value or list.
    QStringList problems;
    if (value.isArray()) {
        // Items inherit the key of their list, so each element of "song": [...] is checked as a
        // song.
        for (const QJsonValue& item : value.toArray())
            problems << shapeProblems(path, item, key);
        return problems;
    }
    if (!value.isObject())
        return problems;
    const QJsonObject object = value.toObject();
    // The empty key limits this to the artist records themselves, listed or single. An artist
    // without a size passes.
    if (path.startsWith(QLatin1String("api/artist")) && key.isEmpty() && object.contains(QLatin1String("size"))
        && !object.value(QLatin1String("size")).isDouble())
        problems << QStringLiteral("artist size is not a number");
    // Found at any depth: a reply goes through "subsonic-response", "songsByGenre" and "song" to
    // each song, and one scripted without a title yields: a song without "title".
    if (key == QLatin1String("song") || key == QLatin1String("entry"))
        for (const char* required : {"id", "isDir", "title"})
            if (!object.contains(QLatin1String(required)))
                problems << QStringLiteral("a song without \"%1\"").arg(QLatin1String(required));
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.value().isArray() || it.value().isObject())
            problems << shapeProblems(path, it.value(), it.key());
    return problems;
}

} // namespace

FakeNavidromeServer::FakeNavidromeServer(QString username, QString password)
    : m_username(std::move(username)), m_password(std::move(password))
{
    // The handler keeps a pointer to this object, which must therefore stay at the same address
    // for as long as m_http can call it.
    m_http.setDefaultHandler([this](const RecordedRequest& request) { return handle(request); });
}

QString FakeNavidromeServer::baseUrl() const { return m_http.baseUrl() + QLatin1Char('/'); }

QJsonObject FakeNavidromeServer::tokenAnswer() const
{
    // Only builds the answer and signs nobody in. The token is that of the next sign-in: with
    // m_logins at 0 it is "bearer-1", and after that sign-in a further call already gives
    // "bearer-2".
    return QJsonObject{{QStringLiteral("id"), userId()},
                       {QStringLiteral("isAdmin"), true},
                       {QStringLiteral("name"), QStringLiteral("Admin")},
                       {QStringLiteral("subsonicSalt"), subsonicSalt()},
                       {QStringLiteral("subsonicToken"), subsonicToken()},
                       {QStringLiteral("token"), QStringLiteral("bearer-%1").arg(m_logins + 1)},
                       {QStringLiteral("username"), m_username}};
}

void FakeNavidromeServer::list(const QString& path, const QJsonArray& items, std::optional<qint64> total)
{
    FakeReply reply = FakeReply::json(QJsonDocument(items));
    // Without a total the header is left out altogether rather than set to the number of items. A
    // total may exceed the items given, as for one page of a longer list.
    if (total)
        reply.withHeader("X-Total-Count", QByteArray::number(*total));
    native("GET", path, reply);
}

void FakeNavidromeServer::native(const QByteArray& method, const QString& path, const FakeReply& reply)
{
    m_native.prepend(NativeRoute{method, path, reply});
}

void FakeNavidromeServer::subsonic(const QString& endpoint, const QJsonObject& members)
{
    // One reply counts per endpoint, the latest scripted, whatever id, count or offset the query
    // asks for.
    m_subsonic.insert(endpoint, subsonicJson(members));
}

void FakeNavidromeServer::subsonicFail(const QString& endpoint, int code, const QString& message)
{
    // The failure is told in the body, as the Subsonic API does, and no HTTP status is given. This
    // replaces a success scripted earlier for the same endpoint.
    m_subsonic.insert(endpoint,
                      subsonicJson({{QStringLiteral("status"), QStringLiteral("failed")},
                                    {QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), code},
                                                                          {QStringLiteral("message"), message}}}}));
}

FakeReply FakeNavidromeServer::answer(const QString& path, FakeReply reply) const
{
    // A reply with status 300 or above is no record: a scripted {"error": ...} on "api/song/s1"
    // would otherwise be filled up with the keys of a media file.
    const RecordKind kind = reply.status < 300 ? recordKindOf(path) : RecordKind::none;
    // With the v0_49 model, replies that hold no album or media file records go out byte for byte
    // as scripted.
    if (reply.body.isEmpty() || (kind == RecordKind::none && m_model == NavidromeModel::v0_49))
        return reply;
    const QJsonDocument document = QJsonDocument::fromJson(reply.body);
    // A body that is not JSON is passed on as it is.
    if (document.isNull())
        return reply;
    QJsonValue value = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    // Missing keys are filled in before empty ones are dropped. The defaults survive the second
    // step because none of their keys is in the record list of droppedWhenEmpty().
    if (kind != RecordKind::none)
        value = completedRecords(value, kind, m_model);
    if (m_model == NavidromeModel::current) {
        // Runs for kind none too, so a Subsonic song with a playCount of 0 loses that key.
        value = withoutEmptyKeys(value, kind);
        // toObject() returns copies, so the changed envelope has to be put back into the root and
        // the root into the value.
        if (value.isObject() && value.toObject().contains(QLatin1String("subsonic-response"))) {
            QJsonObject root = value.toObject();
            QJsonObject envelope = root.value(QLatin1String("subsonic-response")).toObject();
            envelope.insert(QStringLiteral("serverVersion"), QStringLiteral("0.58.0"));
            envelope.insert(QStringLiteral("openSubsonic"), true);
            root.insert(QStringLiteral("subsonic-response"), envelope);
            value = root;
        }
    }
    reply.body = (value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject())).toJson(QJsonDocument::Compact);
    // The body has been written anew and its length may differ, so a length given for the scripted
    // body must not be sent with it.
    reply.headers.removeIf([](const auto& header) { return header.first.compare("Content-Length", Qt::CaseInsensitive) == 0; });
    return reply;
}

QList<RecordedRequest> FakeNavidromeServer::requests(const QString& path) const
{
    // Takes the path without its leading slash, as native() and list() do: "api/song" finds the
    // requests for "/api/song".
    return m_http.requests(QLatin1Char('/') + path);
}

FakeReply FakeNavidromeServer::problem(const RecordedRequest& request, const QString& text, int status)
{
    // Notes the request with its method and full target, then returns a reply for callers that
    // refuse it. A caller that wants only the note can ignore the return value.
    m_problems.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + QString::fromLatin1(request.target)
                      + QStringLiteral(": ") + text);
    return FakeReply::json(QJsonDocument(QJsonObject{{QStringLiteral("error"), text}}), status);
}

FakeReply FakeNavidromeServer::handle(const RecordedRequest& request)
{
    if (request.path == QLatin1String("/auth/login"))
        return login(request);
    if (!request.path.startsWith(QLatin1String("/api/")) && !request.path.startsWith(QLatin1String("/rest/")))
        return problem(request, QStringLiteral("unknown path"), 404);
    const FakeReply reply = request.path.startsWith(QLatin1String("/api/")) ? nativeRequest(request) : subsonicRequest(request);
    // A body that is empty or not JSON becomes an empty object here, in which shapeProblems()
    // finds nothing.
    const QJsonDocument body = QJsonDocument::fromJson(reply.body);
    const QJsonValue value = body.isArray() ? QJsonValue(body.array()) : QJsonValue(body.object());
    // Checks the reply after answer() has shaped it. The finding is only noted and the reply still
    // goes to the client, so a badly scripted record shows up in m_problems, not as a failed
    // request.
    for (const QString& shape : shapeProblems(request.path.mid(1), value))
        problem(request, QStringLiteral("scripted reply: ") + shape);
    return reply;
}

FakeReply FakeNavidromeServer::login(const RecordedRequest& request)
{
    if (request.method != "POST")
        return problem(request, QStringLiteral("sign-in must be a POST"), 405);
    // Comes before the body and password checks. A redirected sign-in hands out no token and does
    // not count in m_logins.
    if (!m_loginRedirect.isEmpty())
        return FakeReply::redirect(m_loginRedirect, m_loginRedirectStatus);
    if (request.hasHeader("x-nd-authorization"))
        return problem(request, QStringLiteral("sign-in with a bearer token"));
    const QJsonObject body = request.json().object();
    // keys() returns the names sorted, so the order the client wrote them in does not matter, but
    // an extra or missing key is refused.
    if (body.keys() != QStringList{QStringLiteral("password"), QStringLiteral("username")})
        return problem(request, QStringLiteral("login body keys"));
    if (m_loginRefused || body.value(QLatin1String("username")).toString() != m_username
        || body.value(QLatin1String("password")).toString() != m_password)
        return FakeReply::json(R"({"error":"Invalid username or password"})", 401);
    // Built before the count goes up, so the number in the token equals the count afterwards: the
    // first sign-in gives "bearer-1" and leaves m_logins at 1.
    const QJsonObject answer = tokenAnswer();
    ++m_logins;
    // Only the newest token is kept; one from an earlier sign-in gets a 401 from now on.
    m_bearer = answer.value(QLatin1String("token")).toString();
    m_expired = false;
    return FakeReply::json(QJsonDocument(answer));
}

FakeReply FakeNavidromeServer::nativeRequest(const RecordedRequest& request)
{
    const QString path = request.path.mid(1);
    const QByteArray bearer = request.header("x-nd-authorization");
    if (!bearer.startsWith("Bearer "))
        return problem(request, QStringLiteral("no bearer token"), 401);
    if (request.header("x-nd-client-unique-id") != userId().toLatin1())
        return problem(request, QStringLiteral("wrong x-nd-client-unique-id"));
    if (request.hasQuery(QStringLiteral("t")) || request.hasQuery(QStringLiteral("u")))
        return problem(request, QStringLiteral("Subsonic authentication on the native API"));
    // mid(7) skips "Bearer " with its space. The test for an empty m_bearer matters before the
    // first sign-in, when a header with nothing after the prefix would otherwise compare equal.
    // This 401 is an ordinary answer and is not noted.
    if (m_bearer.isEmpty() || bearer.mid(7) != m_bearer.toLatin1() || m_expired)
        return FakeReply::json(R"({"error":"Token expired"})", 401);
    if (const QStringList pattern = nativePattern(request.method, path); !pattern.isEmpty()) {
        if (const auto order = queryOrderProblem(request.queryItems, pattern, {}))
            return problem(request, *order);
    }
    // DELETE is exempt: the tracks to remove are named in its query.
    if ((request.method == "POST" || request.method == "PUT") && request.json().isNull())
        return problem(request, QStringLiteral("a write without a JSON body"));
    // The server applies every key of a playlist update: a null comment or visibility wipes it.
    static const QRegularExpression kPlaylist(QStringLiteral("^api/playlist/[^/]+$"));
    // A key left out passes and only an explicit null is refused: {"name": "x"} is fine, {"name":
    // "x", "comment": null} is not. Deeper paths such as a playlist's tracks are not matched.
    if (request.method == "PUT" && kPlaylist.match(path).hasMatch()) {
        const QJsonObject body = request.json().object();
        for (const char* key : {"comment", "public"})
            if (body.contains(QLatin1String(key)) && body.value(QLatin1String(key)).isNull())
                return problem(request, QStringLiteral("playlist update would clear ") + QLatin1String(key));
    }
    for (const NativeRoute& route : m_native) {
        const bool pathMatches = route.path.endsWith(u'*') ? path.startsWith(route.path.chopped(1)) : path == route.path;
        if (route.method == request.method && pathMatches)
            return answer(path, route.reply);
    }
    return problem(request, QStringLiteral("not scripted"), 404);
}

FakeReply FakeNavidromeServer::subsonicRequest(const RecordedRequest& request)
{
    // The rest of the path is the endpoint as written, so "getGenres.view" is not taken for
    // "getGenres".
    QString endpoint = request.path.mid(QStringLiteral("/rest/").size());
    if (request.method != "GET")
        return problem(request, QStringLiteral("method"));
    if (request.hasHeader("x-nd-authorization"))
        return problem(request, QStringLiteral("bearer token on the Subsonic API"));
    // Checked ahead of the endpoint, so wrong credentials are reported even for an unknown one.
    // The client name "c" may be anything but empty; the other five must match exactly.
    if (request.query(QStringLiteral("u")) != m_username || request.query(QStringLiteral("t")) != subsonicToken()
        || request.query(QStringLiteral("s")) != subsonicSalt() || request.query(QStringLiteral("f")) != QLatin1String("json")
        || request.query(QStringLiteral("v")) != QLatin1String("1.15.0") || request.query(QStringLiteral("c")).isEmpty())
        return problem(request, QStringLiteral("Subsonic-API authentication"));
    const QStringList pattern = subsonicPattern(endpoint);
    if (pattern.isEmpty())
        return problem(request, QStringLiteral("unknown endpoint"), 404);
    if (const auto order = queryOrderProblem(request.queryItems, pattern, {kAuthForm}))
        return problem(request, *order);
    // This 404 means that the endpoint is known but the test gave no reply for it; the one above
    // means that it has no pattern. Both are noted as problems.
    if (!m_subsonic.contains(endpoint))
        return problem(request, QStringLiteral("not scripted"), 404);
    // A path under "rest/" has record kind none, so the v0_49 model sends the scripted envelope
    // unchanged, while the current one drops empty keys and updates the envelope.
    return answer(request.path.mid(1), m_subsonic.value(endpoint));
}

} // namespace velorin::test
