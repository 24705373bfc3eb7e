// The limit a library sync is measured against: the requests a first copy from a Subsonic server
// makes, and nothing more. The scan status, the ping and the artist index it asks before the
// songs; every song page (search3, 500 songs a page) and album page (getAlbumList2, 500 albums
// a page), each list until a page comes back short; the artists (getArtists); the playlists
// (getPlaylists) and each playlist's entries (getPlaylist). All of it with libcurl, as many
// requests in flight as the sync keeps (4), each reply parsed by expat as its bytes arrive and
// every song, album, artist, playlist and playlist entry inserted, as it is parsed, into its
// table of a new file of the program's schema (created by the program's own creation step, its
// keys and unique indexes included), all in one transaction. With --json the song and album
// pages are asked for and read in JSON (as from an OpenSubsonic server, and as the client asks
// for them), with Qt's JSON reader, which the client uses for them too. Against a Subsonic
// server such as bench_sync_server.
// After each run, apart from its time, the list indexes the program keeps on its song table
// (the same statements) are built on the rows the run stored, each after the other with the
// sorting threads the program's first copy gives them: what the limit would take if its table
// had to answer a sorted song list as the program's does (list_index_seconds).
//   bench_sync_limit --url URL [--user U] [--password P] [--songs N] [--in-flight K] [--runs R] [--json]
// --songs is the number of songs the server is expected to list: a run that reads another
// number fails.
#include "kit/command_line.h"
#include "database/schema.h"
#include "database/sqlite_connection.h"
#include "server/data/list_indexes.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>

#include <curl/curl.h>
#include <expat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace velorin;

namespace {

// One number serves three purposes: the size asked for in the URL, the step between offsets in
// RequestQueue, and the count below which Transfer::end() takes a page as the last. They have to
// stay equal, or songs would be skipped or a list would end early.
constexpr int kPageSize = 500;
const char* const kUsage
    = "usage: bench_sync_limit --url URL [--user U] [--password P] [--songs N] [--in-flight K] [--runs R] [--json]\n";
// Put before an item's id to make the row's key: id "42" becomes "subsonic_limit_default_42". The
// last three parts repeat the literals 'subsonic', 'limit' and 'default' in the insert statements,
// so a change in one place needs the same change in the other.
constexpr std::string_view kKeyPrefix = "subsonic_limit_default_";

// The values of one element: its attributes (XML) or fields (JSON), as UTF-8.
class Fields {
public:
    virtual ~Fields() = default;
    // Gives an empty view when the name is absent. The view points into memory held by the reply
    // or by this object, so it must be used while both still exist.
    virtual std::string_view value(const char* name) const = 0;
};

// Wraps the array expat hands to a start handler. The array belongs to expat and lasts for that
// one call, so neither the object nor its views may be kept after the handler returns.
class XmlFields : public Fields {
public:
    explicit XmlFields(const XML_Char** attributes)
        : m_attributes(attributes)
    {
    }
    std::string_view value(const char* name) const override
    {
        // The array alternates name and value and ends with a null pointer, hence the steps of
        // two.
        for (const XML_Char** a = m_attributes; *a; a += 2)
            if (std::strcmp(a[0], name) == 0)
                return a[1];
        return {};
    }

private:
    const XML_Char** m_attributes;
};

// Keeps a reference to the object, not a copy, so the QJsonObject has to outlive it. Since JSON
// values are not stored as UTF-8 text, each one asked for is converted and held here.
class JsonFields : public Fields {
public:
    explicit JsonFields(const QJsonObject& object)
        : m_object(object)
    {
    }
    std::string_view value(const char* name) const override
    {
        const QJsonValue field = m_object.value(QLatin1String(name));
        if (field.isUndefined() || field.isNull())
            return {};
        // Numbers and booleans become the text an XML attribute would hold, a track of 7 becoming
        // "7", so that RowInserter can treat both formats alike.
        QByteArray& text = m_texts.emplace_back(field.isDouble() ? QByteArray::number(field.toInteger())
                                                : field.isBool()  ? QByteArray(field.toBool() ? "true" : "false")
                                                                  : field.toString().toUtf8());
        return std::string_view(text.constData(), size_t(text.size()));
    }

private:
    const QJsonObject& m_object;
    // A deque leaves its existing elements in place when it grows, so views returned earlier for
    // the same row stay valid while later columns are read. It is mutable because value() is
    // const.
    mutable std::deque<QByteArray> m_texts;
};

// Where a placeholder's value comes from.
struct Column {
    // How the value is bound: text as it stands, number as an integer read from its digits, key
    // with kKeyPrefix put before it, and given from the list passed to insert() instead of from
    // the element.
    enum Kind { text, number, key, given };
    Kind kind;
    const char* name;   // the attribute, or the index of the given value ("0", "1", ...)
};

// One prepared insert, bound from an element's values and a few given ones.
class RowInserter {
public:
    // The columns are listed in the order of the question marks in the SQL, one for each; literals
    // in the VALUES list have no column. The statement is held by reference, from the connection,
    // so the connection must outlive the inserter.
    RowInserter(SqliteConnection& db, const QString& sql, std::vector<Column> columns)
        : m_statement(db.cached(sql))
        , m_columns(std::move(columns))
    {
    }

    // The given list must have an element for each index that a given column names; statements
    // without such columns can leave it out.
    void insert(const Fields& fields, std::initializer_list<std::string_view> given = {})
    {
        m_statement.clearBindings();
        // One string per column, kept between rows. A key is built here and not in a local
        // variable because its bytes must still exist when the statement runs after the loop.
        m_keys.resize(m_columns.size());
        int index = 0;
        for (size_t i = 0; i < m_columns.size(); ++i) {
            const Column& column = m_columns[i];
            // SQLite numbers placeholders from 1, so the index is raised before the first bind.
            ++index;
            std::string_view value = column.kind == Column::given ? given.begin()[std::atoi(column.name)]
                                                                  : fields.value(column.name);
            if (column.kind == Column::key) {
                m_keys[i].assign(kKeyPrefix);
                m_keys[i].append(value);
                value = m_keys[i];
            }
            if (column.kind == Column::number) {
                qint64 number = 0;
                // Builds the number digit by digit: "320" goes 3, 32, 320. Other characters leave
                // the number as it is, and a missing value gives 0.
                for (const char c : value)
                    number = c >= '0' && c <= '9' ? number * 10 + (c - '0') : number;
                m_statement.bindInt(index, number);
            } else {
                // An absent attribute comes as a view with a null pointer. It is replaced by an
                // empty literal, so the bind gets a real pointer with length 0.
                m_statement.bindUtf8InPlace(index, value.data() ? value.data() : "", qsizetype(value.size()));
            }
        }
        m_statement.run();
        // Counts inserts, not rows left in the table: an item the server lists twice replaces its
        // first row but counts twice here.
        ++m_rows;
    }
    qint64 rows() const { return m_rows; }

private:
    SqliteStatement& m_statement;
    std::vector<Column> m_columns;
    std::vector<std::string> m_keys;
    qint64 m_rows = 0;
};

// The inserts of the five tables a first copy fills.
struct Inserters {
    // Songs and artists are stored under the prefixed key, albums and playlists under the server's
    // plain id. An entry's song_id is built as a key too, so it equals the _id of the song row it
    // refers to.
    explicit Inserters(SqliteConnection& db)
        : song(db,
               QStringLiteral("INSERT OR REPLACE INTO song (_id, server_type, server_id, section_id, item_id, title, album, "
                              "artist, album_id, artist_id, track, year, duration, bit_rate, size, suffix, content_type, "
                              "path, create_time, cover_art_id, type) "
                              "VALUES (?,'subsonic','limit','default',?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,'music')"),
               {{Column::key, "id"},        {Column::text, "id"},          {Column::text, "title"},
                {Column::text, "album"},    {Column::text, "artist"},      {Column::text, "albumId"},
                {Column::text, "artistId"}, {Column::number, "track"},     {Column::number, "year"},
                {Column::number, "duration"}, {Column::number, "bitRate"}, {Column::number, "size"},
                {Column::text, "suffix"},   {Column::text, "contentType"}, {Column::text, "path"},
                {Column::text, "created"},  {Column::text, "coverArt"}})
        , album(db,
                QStringLiteral("INSERT OR REPLACE INTO album (_id, server_type, server_id, section_id, item_id, title, "
                               "artist, year, cover_art_id, duration, create_time, artist_id, song_count) "
                               "VALUES (?,'subsonic','limit','default',?,?,?,?,?,?,?,?,?)"),
                {{Column::text, "id"},       {Column::text, "id"},       {Column::text, "name"},
                 {Column::text, "artist"},   {Column::number, "year"},   {Column::text, "coverArt"},
                 {Column::number, "duration"}, {Column::text, "created"}, {Column::text, "artistId"},
                 {Column::number, "songCount"}})
        , artist(db,
                 QStringLiteral("INSERT OR REPLACE INTO artist (_id, server_type, server_id, section_id, item_id, name, "
                                "album_count, index_type) VALUES (?,'subsonic','limit','default',?,?,?,?)"),
                 {{Column::key, "id"}, {Column::text, "id"}, {Column::text, "name"}, {Column::number, "albumCount"},
                  {Column::given, "0"}})
        , playlist(db,
                   QStringLiteral("INSERT OR REPLACE INTO song_list (_id, server_type, server_id, section_id, item_id, "
                                  "name, songCount, duration, public, owner, create_time, update_time) "
                                  "VALUES (?,'subsonic','limit','default',?,?,?,?,?,?,?,?)"),
                   {{Column::text, "id"},       {Column::text, "id"},          {Column::text, "name"},
                    {Column::number, "songCount"}, {Column::number, "duration"}, {Column::given, "0"},
                    {Column::text, "owner"},    {Column::text, "created"},     {Column::text, "changed"}})
        , entry(db,
                QStringLiteral("INSERT OR REPLACE INTO song_list_relation (song_list_id, song_list_name, song_id, "
                               "song_title, list_index, remove_id) VALUES (?,?,?,?,?,?)"),
                {{Column::given, "0"}, {Column::given, "1"}, {Column::key, "id"}, {Column::text, "title"},
                 {Column::given, "2"}, {Column::given, "2"}})
    {
    }
    RowInserter song;
    RowInserter album;
    // Its given value is the name of the index group that encloses the artist in the reply, stored
    // as index_type.
    RowInserter artist;
    // Its given value is "1" for a public playlist and "0" otherwise.
    RowInserter playlist;
    // Takes three given values: the playlist's id, its name and the entry's position. The position
    // is bound twice, as list_index and as remove_id.
    RowInserter entry;
};

// status stands for the three one-off requests, whose replies are parsed but not stored. songs and
// albums are the paged lists; playlist fetches the entries of one playlist.
enum class Kind { status, songs, albums, artists, playlists, playlist };

struct Request {
    Kind kind;
    // Used by the song and album pages; the other kinds leave it at 0.
    int offset = 0;
    // The endpoint's name for a status request and the playlist's id for a playlist request; empty
    // for the rest.
    QString id;
};

// The two times are measured by separate clocks: seconds covers requests, parsing, inserts and
// commit, listIndexSeconds the index build that follows.
struct Figures {
    double seconds = 0;
    double listIndexSeconds = 0;
    qint64 songs = 0;
    qint64 albums = 0;
    qint64 artists = 0;
    qint64 playlists = 0;
    qint64 entries = 0;
};

// What the requests left to ask: the one-off ones, then each list until a page of it comes back
// short, then the entries of each playlist as the listing names them.
class RequestQueue {
public:
    RequestQueue()
    {
        for (const char* once : {"getScanStatus", "ping", "getIndexes"})
            m_once.push_back(Request{Kind::status, 0, QString::fromLatin1(once)});
    }
    // An empty result means there is nothing to ask at this moment, not that the run is over: a
    // getPlaylists reply still on its way can add playlists. The caller therefore has to ask again
    // after replies have finished.
    std::optional<Request> next()
    {
        if (!m_once.empty()) {
            Request request = m_once.front();
            m_once.pop_front();
            return request;
        }
        // Pages are handed out without waiting for the earlier ones, at offsets 0, 500, 1000 and
        // so on. With 1,200 songs the page at 1000 brings 200 and ends the list; pages already
        // asked for beyond it come back short too and merely set the flag again.
        if (!m_songsEnded)
            return Request{Kind::songs, std::exchange(m_songOffset, m_songOffset + kPageSize), {}};
        if (!m_albumsEnded)
            return Request{Kind::albums, std::exchange(m_albumOffset, m_albumOffset + kPageSize), {}};
        // The exchange returns the old flag while setting it, so the request is handed out once.
        if (!std::exchange(m_artistsAsked, true))
            return Request{Kind::artists, 0, {}};
        if (!std::exchange(m_playlistsAsked, true))
            return Request{Kind::playlists, 0, {}};
        if (!m_playlists.empty()) {
            Request request{Kind::playlist, 0, m_playlists.front()};
            m_playlists.pop_front();
            return request;
        }
        return std::nullopt;
    }
    // Picks the flag to set by reference. Whatever is not songs counts as albums, so it must be
    // called for these two kinds alone, as Transfer::end() does.
    void listEnded(Kind kind) { (kind == Kind::songs ? m_songsEnded : m_albumsEnded) = true; }
    void addPlaylist(const QString& id) { m_playlists.push_back(id); }

private:
    std::deque<Request> m_once;
    int m_songOffset = 0;
    int m_albumOffset = 0;
    bool m_songsEnded = false;
    bool m_albumsEnded = false;
    bool m_artistsAsked = false;
    bool m_playlistsAsked = false;
    std::deque<QString> m_playlists;
};

QByteArray requestUrl(const QUrl& base, const QUrlQuery& auth, const Request& request, bool json)
{
    QUrlQuery query;
    QString endpoint;
    bool inJson = false;
    switch (request.kind) {
    case Kind::status:
        endpoint = request.id;
        break;
    case Kind::songs:
        endpoint = QStringLiteral("search3");
        query.addQueryItem(QStringLiteral("query"), QString());
        // Asks for no artists and no albums, so the search reply carries songs and nothing else to
        // parse.
        query.addQueryItem(QStringLiteral("artistCount"), QStringLiteral("0"));
        query.addQueryItem(QStringLiteral("albumCount"), QStringLiteral("0"));
        query.addQueryItem(QStringLiteral("songCount"), QString::number(kPageSize));
        query.addQueryItem(QStringLiteral("artistOffset"), QStringLiteral("0"));
        query.addQueryItem(QStringLiteral("albumOffset"), QStringLiteral("0"));
        query.addQueryItem(QStringLiteral("songOffset"), QString::number(request.offset));
        inJson = json;
        break;
    case Kind::albums:
        endpoint = QStringLiteral("getAlbumList2");
        query.addQueryItem(QStringLiteral("type"), QStringLiteral("newest"));
        query.addQueryItem(QStringLiteral("size"), QString::number(kPageSize));
        query.addQueryItem(QStringLiteral("offset"), QString::number(request.offset));
        inJson = json;
        break;
    case Kind::artists:
        endpoint = QStringLiteral("getArtists");
        break;
    case Kind::playlists:
        endpoint = QStringLiteral("getPlaylists");
        break;
    case Kind::playlist:
        endpoint = QStringLiteral("getPlaylist");
        query.addQueryItem(QStringLiteral("id"), request.id);
        break;
    }
    for (const auto& item : auth.queryItems())
        query.addQueryItem(item.first, item.second);
    // Without this parameter a Subsonic server answers in XML. The choice made here must match the
    // one in Transfer::begin(), which decides how the reply is read.
    if (inJson)
        query.addQueryItem(QStringLiteral("f"), QStringLiteral("json"));
    // Resolved as a relative link, so a base path should end in a slash: "/music/" leads to
    // "/music/rest/ping", while "/music" leads to "/rest/ping".
    QUrl url = base.resolved(QUrl(QStringLiteral("rest/") + endpoint));
    url.setQuery(query);
    return url.toEncoded();
}

// One request on its way: expat reads the XML as it arrives and every item goes to its table at
// once; a JSON page is read whole once it is in.
class Transfer {
public:
    // The curl handle and the parser are made once and reused for each request this transfer
    // takes, which lets libcurl keep its connections open between them.
    Transfer(Inserters& inserters, RequestQueue& queue)
        : m_inserters(inserters)
        , m_queue(queue)
        , m_easy(curl_easy_init())
        , m_parser(XML_ParserCreate("UTF-8"))
    {
        curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &Transfer::onBytes);
        curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
        // Lets runOnce() get from a finished curl handle back to its Transfer.
        curl_easy_setopt(m_easy, CURLOPT_PRIVATE, this);
        curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    }
    ~Transfer()
    {
        XML_ParserFree(m_parser);
        curl_easy_cleanup(m_easy);
    }
    // libcurl and expat both hold the object's address, so it must not be copied or moved;
    // runOnce() keeps each one behind a unique_ptr.
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    CURL* easy() const { return m_easy; }

    // Resets what the previous request left behind. The handle must be out of the multi handle at
    // this point; the caller adds it afterwards.
    void begin(const Request& request, const QByteArray& url, bool json)
    {
        m_request = request;
        m_json = json && (request.kind == Kind::songs || request.kind == Kind::albums);
        m_body.clear();
        m_items = 0;
        m_failed = false;
        m_context.clear();
        // A reset also drops the user data and the handlers, so both are set again after it.
        XML_ParserReset(m_parser, "UTF-8");
        XML_SetUserData(m_parser, this);
        // The envelope's namespace stays as the server wrote it: no namespace processing.
        XML_SetStartElementHandler(m_parser, &Transfer::onStart);
        // libcurl copies the string, so the caller's temporary URL may go away after this call.
        curl_easy_setopt(m_easy, CURLOPT_URL, url.constData());
    }

    // Reads what is left of the reply; false when it was no good.
    bool end()
    {
        if (m_failed)
            return false;
        if (!m_json) {
            // An empty final piece tells expat that the document is over, which is when it reports
            // a reply that was cut short.
            if (XML_Parse(m_parser, nullptr, 0, 1) != XML_STATUS_OK)
                return false;
        } else {
            const bool songs = m_request.kind == Kind::songs;
            // A step that is missing gives an empty object or array, so a page past the end that
            // names no songs reads as zero items.
            const QJsonArray items = QJsonDocument::fromJson(m_body)
                                         .object()
                                         .value(QLatin1String("subsonic-response"))
                                         .toObject()
                                         .value(songs ? QLatin1String("searchResult3") : QLatin1String("albumList2"))
                                         .toObject()
                                         .value(songs ? QLatin1String("song") : QLatin1String("album"))
                                         .toArray();
            for (const QJsonValue& item : items) {
                // Needs a name of its own, because the JsonFields below refers to it.
                const QJsonObject object = item.toObject();
                const JsonFields fields(object);
                (songs ? m_inserters.song : m_inserters.album).insert(fields);
                ++m_items;
            }
        }
        // By now the whole page is counted, in onStart() for XML or just above for JSON. A full
        // page of 500 leaves the list open, so a list of exactly 1,000 is ended by the empty page
        // at offset 1000.
        if ((m_request.kind == Kind::songs || m_request.kind == Kind::albums) && m_items < kPageSize)
            m_queue.listEnded(m_request.kind);
        return true;
    }

private:
    // Called by expat from inside XML_Parse for each opening tag. The values needed are all
    // attributes, so no handler for text or closing tags is set; the request's kind decides which
    // tags matter.
    static void onStart(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        auto* self = static_cast<Transfer*>(data);
        const XmlFields fields(attributes);
        Inserters& to = self->m_inserters;
        switch (self->m_request.kind) {
        case Kind::status:
            break;
        case Kind::songs:
            if (std::strcmp(name, "song") == 0) {
                to.song.insert(fields);
                ++self->m_items;
            }
            break;
        case Kind::albums:
            if (std::strcmp(name, "album") == 0) {
                to.album.insert(fields);
                ++self->m_items;
            }
            break;
        case Kind::artists:
            // The index tag opens before the artists inside it, so its name is remembered and
            // given to each artist until the next index replaces it.
            if (std::strcmp(name, "index") == 0)
                self->m_context.assign(fields.value("name"));
            else if (std::strcmp(name, "artist") == 0)
                to.artist.insert(fields, {self->m_context});
            break;
        case Kind::playlists:
            if (std::strcmp(name, "playlist") == 0) {
                to.playlist.insert(fields, {fields.value("public") == "true" ? "1" : "0"});
                // Queued while the listing is still being parsed; the entries are asked for once a
                // transfer is idle and the queue gets to them.
                self->m_queue.addPlaylist(QString::fromUtf8(fields.value("id").data(), qsizetype(fields.value("id").size())));
            }
            break;
        case Kind::playlist:
            // Here the playlist tag encloses the entries, so its id and name are kept for the rows
            // that follow.
            if (std::strcmp(name, "playlist") == 0) {
                self->m_context.assign(fields.value("id"));
                self->m_name.assign(fields.value("name"));
            } else if (std::strcmp(name, "entry") == 0) {
                // Positions start at 0 and follow the order of the reply. The same counter serves
                // the page test in end(), which ignores playlists.
                const std::string index = std::to_string(self->m_items++);
                to.entry.insert(fields, {self->m_context, self->m_name, index});
            }
            break;
        }
    }

    // libcurl calls this with pieces of any size. Expat keeps its state between calls, so a tag
    // split over two pieces is still read whole, and the rows are inserted before this returns.
    static size_t onBytes(char* bytes, size_t size, size_t count, void* data)
    {
        auto* self = static_cast<Transfer*>(data);
        const size_t length = size * count;
        if (self->m_json) {
            self->m_body.append(bytes, qsizetype(length));
        } else if (XML_Parse(self->m_parser, bytes, int(length), 0) != XML_STATUS_OK) {
            self->m_failed = true;
            // Returning fewer bytes than were delivered makes libcurl stop the transfer with a
            // write error, which runOnce() sees as a failed request.
            return 0;
        }
        return length;
    }

    Inserters& m_inserters;
    RequestQueue& m_queue;
    CURL* m_easy;
    XML_Parser m_parser;
    Request m_request{Kind::status, 0, {}};
    bool m_json = false;
    bool m_failed = false;
    QByteArray m_body;
    // Rows read from a song or album page, or the position of the next playlist entry.
    int m_items = 0;
    // What the enclosing tag gives to the rows inside it: the index name for artists, the
    // playlist's id for entries.
    std::string m_context;
    std::string m_name;
};

// Does one complete copy into a new database and returns its figures, or nothing if a request
// fails. Everything runs on the calling thread, the parser callbacks included, so the transfers
// share the inserters and the queue without locks.
std::optional<Figures> runOnce(const QUrl& base, const QUrlQuery& auth, int inFlight, bool json)
{
    // Declared before the connection, so it is destroyed after it: the database is closed before
    // its folder is removed.
    QTemporaryDir folder;
    SqliteConnection db(folder.filePath(QStringLiteral("limit.db")));
    // Both settings come before the transaction, because SQLite does not change the journal mode
    // or the synchronous level inside one.
    db.query(QStringLiteral("PRAGMA journal_mode=WAL"));
    db.execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
    createSchema(db, kDatabaseVersion);

    QElapsedTimer wall;
    // Starts after the file and its schema exist, so their creation is not part of the measured
    // time.
    wall.start();
    Figures figures;
    SqliteTransaction transaction(db);
    Inserters inserters(db);
    RequestQueue queue;
    CURLM* multi = curl_multi_init();
    std::vector<std::unique_ptr<Transfer>> transfers;
    // Borrowed pointers to the transfers without a request; the vector above owns them.
    std::vector<Transfer*> idle;
    for (int i = 0; i < inFlight; ++i) {
        transfers.push_back(std::make_unique<Transfer>(inserters, queue));
        idle.push_back(transfers.back().get());
    }
    // Transfers added to the multi handle and not yet removed, counted here because a transfer
    // libcurl has finished still needs its reply completed.
    int running = 0;
    // Every idle transfer takes the next request, while there is one.
    const auto askMore = [&] {
        while (!idle.empty()) {
            const std::optional<Request> request = queue.next();
            if (!request)
                break;
            Transfer* transfer = idle.back();
            idle.pop_back();
            transfer->begin(*request, requestUrl(base, auth, *request, json), json);
            curl_multi_add_handle(multi, transfer->easy());
            ++running;
        }
    };
    askMore();
    bool failed = false;
    // Each round drives the transfers, completes the finished ones, refills the idle ones and then
    // waits. The count can reach 0 only after a refill found the queue empty with no reply left
    // that could add to it.
    while (running > 0 && !failed) {
        int active = 0;
        curl_multi_perform(multi, &active);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            long status = 0;
            curl_easy_getinfo(message->easy_handle, CURLINFO_RESPONSE_CODE, &status);
            // Copied before the handle is removed, since the message is no longer valid after
            // that.
            const CURLcode result = message->data.result;
            curl_multi_remove_handle(multi, transfer->easy());
            --running;
            // end() comes last, so it runs just for a reply that arrived whole with status 200. It
            // may end a list, which has to happen before askMore() hands out further pages.
            if (result != CURLE_OK || status != 200 || !transfer->end()) {
                std::fprintf(stderr, "bench_sync_limit: a request failed (%s, HTTP %ld)\n", curl_easy_strerror(result), status);
                failed = true;
                break;
            }
            idle.push_back(transfer);
        }
        if (failed)
            break;
        askMore();
        // Sleeps until a connection has something to do, for at most a second. With nothing
        // running the wait is skipped and the loop ends.
        if (running > 0)
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // After a failure other transfers may still be attached. They are detached first, then their
    // handles are freed, then the multi handle.
    for (const auto& transfer : transfers)
        curl_multi_remove_handle(multi, transfer->easy());
    transfers.clear();
    curl_multi_cleanup(multi);
    if (failed)
        return std::nullopt;
    // The commit is inside the measured time, as the rows are not stored without it.
    transaction.commit();
    figures.seconds = wall.nsecsElapsed() / 1e9;
    figures.songs = inserters.song.rows();
    figures.albums = inserters.album.rows();
    figures.artists = inserters.artist.rows();
    figures.playlists = inserters.playlist.rows();
    figures.entries = inserters.entry.rows();

    QElapsedTimer building;
    building.start();
    // Caps the sorting threads at 4 and keeps at least 1: a machine with 16 cores gets 4, one with
    // 2 gets 2.
    db.query(QStringLiteral("PRAGMA threads=%1").arg(std::clamp(QThread::idealThreadCount(), 1, 4)));
    SqliteTransaction indexes(db);
    createSongListIndexes(db);
    indexes.commit();
    figures.listIndexSeconds = building.nsecsElapsed() / 1e9;
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    QString url;
    QString user = QStringLiteral("ann");
    QString password = QStringLiteral("bench-pass");
    int songs = 100000;
    int inFlight = 4;
    int runs = 5;
    bool json = false;
    bench::CommandLine commandLine(kUsage);
    commandLine.option("url", &url);
    commandLine.option("user", &user);
    commandLine.option("password", &password);
    commandLine.option("songs", &songs);
    commandLine.option("in-flight", &inFlight);
    commandLine.option("runs", &runs);
    commandLine.flag("json", &json);
    if (int code = 0; !commandLine.read(argc, argv, &code))
        return code;
    // At least one run is needed further down, where the smallest, middle and largest times are
    // read from the sorted lists.
    if (url.isEmpty() || songs < 1 || inFlight < 1 || runs < 1) {
        std::fputs(kUsage, stderr);
        return 64;
    }
    QCoreApplication app(argc, argv);
    QUrlQuery auth;
    auth.addQueryItem(QStringLiteral("u"), user);
    auth.addQueryItem(QStringLiteral("v"), QStringLiteral("1.15.0"));
    auth.addQueryItem(QStringLiteral("c"), QStringLiteral("Velorin"));
    // The Subsonic form for a password sent as hex of its UTF-8 bytes: "abc" becomes "enc:616263".
    auth.addQueryItem(QStringLiteral("p"), QStringLiteral("enc:") + QString::fromLatin1(password.toUtf8().toHex()));

    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::vector<double> seconds;
    std::vector<double> withIndexes;
    for (int r = 0; r < runs; ++r) {
        const std::optional<Figures> f = runOnce(QUrl(url), auth, inFlight, json);
        if (!f)
            return 1;
        // Checked before the times are recorded, so a run that read too few songs cannot pass for
        // a fast one.
        if (f->songs != songs) {
            std::fprintf(stderr, "bench_sync_limit: read %lld songs of %d\n", f->songs, songs);
            return 1;
        }
        std::printf("run=%d songs=%lld albums=%lld artists=%lld playlists=%lld entries=%lld seconds=%.2f "
                    "list_index_seconds=%.2f\n",
                    r + 1, f->songs, f->albums, f->artists, f->playlists, f->entries, f->seconds, f->listIndexSeconds);
        // Shows each run's line as it finishes, even when the output goes to a pipe or a file.
        std::fflush(stdout);
        seconds.push_back(f->seconds);
        // Added up run by run, so the median printed later is that of the sums, not the sum of two
        // medians.
        withIndexes.push_back(f->seconds + f->listIndexSeconds);
    }
    curl_global_cleanup();
    for (auto [name, figures] : {std::pair("limit_seconds", &seconds), std::pair("limit_with_list_indexes_seconds", &withIndexes)}) {
        std::sort(figures->begin(), figures->end());
        // With 5 runs the median is the third value; with an even number, such as 4, it is the
        // upper of the middle two.
        std::printf("%s min=%.2f median=%.2f max=%.2f runs=%d\n", name, figures->front(), (*figures)[figures->size() / 2],
                    figures->back(), runs);
    }
    return 0;
}
