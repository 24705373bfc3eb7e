// The limit a library sync is measured against: the same song pages as the sync asks for
// (search3, 500 songs a page), with as many requests in flight, fetched with libcurl, each
// reply parsed by expat as its bytes arrive and every song inserted, as it is parsed, into the
// program's song table of a new file, all in one transaction; nothing else. With --json the
// pages are asked for and read in JSON (as from an OpenSubsonic server), with Qt's JSON
// reader, which the client uses for them too. Against a Subsonic server such as
// bench_sync_server.
//   bench_sync_limit --url URL [--user U] [--password P] [--songs N] [--in-flight K] [--runs R] [--json]
#include "database/schema.h"
#include "database/sqlite_connection.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <curl/curl.h>
#include <expat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

using namespace velorin;

namespace {

constexpr int kPageSize = 500;
const char* const kUsage
    = "usage: bench_sync_limit --url URL [--user U] [--password P] [--songs N] [--in-flight K] [--runs R] [--json]";

// The song attributes a Subsonic server sends, in the order of the insert below; the first five
// after the id are texts, then five numbers, then texts again.
constexpr std::array<const char*, 16> kAttributes{"id", "title", "album", "artist", "albumId", "artistId", "track",
                                                  "year", "duration", "bitRate", "size", "suffix", "contentType",
                                                  "path", "created", "coverArt"};
constexpr size_t kFirstNumber = 6;
constexpr size_t kLastNumber = 10;
constexpr std::string_view kKeyPrefix = "subsonic_limit_default_";

QString insertSql()
{
    return QStringLiteral(
        "INSERT OR REPLACE INTO song (_id, server_type, server_id, section_id, item_id, title, album, artist, album_id, "
        "artist_id, track, year, duration, bit_rate, size, suffix, content_type, path, create_time, cover_art_id, type) "
        "VALUES (?,'subsonic','limit','default',?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,'music')");
}

struct Figures {
    double seconds = 0;
    double insertSeconds = 0;
    qint64 songs = 0;
};

// Inserts one song from its attribute values (UTF-8, as they stand in the page).
class SongInserter {
public:
    explicit SongInserter(SqliteStatement& statement)
        : m_statement(statement)
    {
    }

    void insert(const std::array<std::string_view, kAttributes.size()>& values)
    {
        QElapsedTimer timer;
        timer.start();
        m_key.assign(kKeyPrefix);
        m_key.append(values[0]);
        m_statement.clearBindings();
        m_statement.bindUtf8InPlace(1, m_key.data(), qsizetype(m_key.size()));
        for (size_t i = 0; i < values.size(); ++i) {
            const int index = int(i) + 2;
            if (i >= kFirstNumber && i <= kLastNumber) {
                qint64 number = 0;
                for (const char c : values[i])
                    number = c >= '0' && c <= '9' ? number * 10 + (c - '0') : number;
                m_statement.bindInt(index, number);
            } else {
                m_statement.bindUtf8InPlace(index, values[i].data(), qsizetype(values[i].size()));
            }
        }
        m_statement.run();
        ++m_songs;
        m_seconds += timer.nsecsElapsed() / 1e9;
    }
    qint64 songs() const { return m_songs; }
    double seconds() const { return m_seconds; }

private:
    SqliteStatement& m_statement;
    std::string m_key;
    qint64 m_songs = 0;
    double m_seconds = 0;
};

// One page on its way: expat reads the XML as it arrives and every song element goes to the
// table at once; a JSON page is read whole once it is in.
struct PageTransfer {
    CURL* easy = nullptr;
    XML_Parser parser = nullptr;
    SongInserter* inserter = nullptr;
    QByteArray json;
    bool useJson = false;
    bool parseFailed = false;

    static void onStart(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        auto* self = static_cast<PageTransfer*>(data);
        // The envelope's namespace stays as the server wrote it: no namespace processing.
        if (std::strcmp(name, "song") != 0)
            return;
        std::array<std::string_view, kAttributes.size()> values{};
        for (const XML_Char** a = attributes; *a; a += 2) {
            for (size_t i = 0; i < kAttributes.size(); ++i) {
                if (std::strcmp(a[0], kAttributes[i]) == 0) {
                    values[i] = a[1];
                    break;
                }
            }
        }
        self->inserter->insert(values);
    }

    static size_t onBytes(char* bytes, size_t size, size_t count, void* data)
    {
        auto* self = static_cast<PageTransfer*>(data);
        const size_t length = size * count;
        if (self->useJson) {
            self->json.append(bytes, qsizetype(length));
        } else if (XML_Parse(self->parser, bytes, int(length), 0) != XML_STATUS_OK) {
            self->parseFailed = true;
            return 0;
        }
        return length;
    }

    void begin(const QByteArray& url)
    {
        json.clear();
        if (!useJson) {
            if (parser)
                XML_ParserReset(parser, "UTF-8");
            else
                parser = XML_ParserCreate("UTF-8");
            XML_SetUserData(parser, this);
            XML_SetStartElementHandler(parser, &PageTransfer::onStart);
        }
        curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    }

    // Reads what is left of the page; false when it was no good.
    bool end()
    {
        if (parseFailed)
            return false;
        if (!useJson)
            return XML_Parse(parser, nullptr, 0, 1) == XML_STATUS_OK;
        const QJsonArray songs = QJsonDocument::fromJson(json)
                                     .object()
                                     .value(QLatin1String("subsonic-response"))
                                     .toObject()
                                     .value(QLatin1String("searchResult3"))
                                     .toObject()
                                     .value(QLatin1String("song"))
                                     .toArray();
        std::array<QByteArray, kAttributes.size()> texts;
        std::array<std::string_view, kAttributes.size()> values{};
        for (const QJsonValue& value : songs) {
            const QJsonObject song = value.toObject();
            for (size_t i = 0; i < kAttributes.size(); ++i) {
                const QJsonValue field = song.value(QLatin1String(kAttributes[i]));
                texts[i] = field.isDouble() ? QByteArray::number(field.toInteger()) : field.toString().toUtf8();
                values[i] = std::string_view(texts[i].constData(), size_t(texts[i].size()));
            }
            inserter->insert(values);
        }
        return true;
    }

    ~PageTransfer()
    {
        if (parser)
            XML_ParserFree(parser);
        if (easy)
            curl_easy_cleanup(easy);
    }
};

QByteArray pageUrl(const QUrl& base, const QUrlQuery& auth, int page, bool json)
{
    QUrl url = base.resolved(QUrl(QStringLiteral("rest/search3")));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("query"), QString());
    query.addQueryItem(QStringLiteral("artistCount"), QStringLiteral("0"));
    query.addQueryItem(QStringLiteral("albumCount"), QStringLiteral("0"));
    query.addQueryItem(QStringLiteral("songCount"), QString::number(kPageSize));
    query.addQueryItem(QStringLiteral("artistOffset"), QStringLiteral("0"));
    query.addQueryItem(QStringLiteral("albumOffset"), QStringLiteral("0"));
    query.addQueryItem(QStringLiteral("songOffset"), QString::number(page * kPageSize));
    for (const auto& item : auth.queryItems())
        query.addQueryItem(item.first, item.second);
    if (json)
        query.addQueryItem(QStringLiteral("f"), QStringLiteral("json"));
    url.setQuery(query);
    return url.toEncoded();
}

std::optional<Figures> runOnce(const QUrl& base, const QUrlQuery& auth, int songs, int inFlight, bool json)
{
    QTemporaryDir folder;
    SqliteConnection db(folder.filePath(QStringLiteral("limit.db")));
    db.query(QStringLiteral("PRAGMA journal_mode=WAL"));
    db.execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
    createSchema(db, kDatabaseVersion);

    QElapsedTimer wall;
    wall.start();
    const int pages = (songs + kPageSize - 1) / kPageSize + 1;   // the last one answers empty, as the sync's does
    SqliteTransaction transaction(db);
    SongInserter inserter(db.cached(insertSql()));
    CURLM* multi = curl_multi_init();
    std::vector<std::unique_ptr<PageTransfer>> transfers;
    int asked = 0;
    const auto ask = [&](PageTransfer& transfer) {
        transfer.begin(pageUrl(base, auth, asked++, json));
        curl_multi_add_handle(multi, transfer.easy);
    };
    for (int i = 0; i < std::min(inFlight, pages); ++i) {
        auto transfer = std::make_unique<PageTransfer>();
        transfer->easy = curl_easy_init();
        transfer->inserter = &inserter;
        transfer->useJson = json;
        curl_easy_setopt(transfer->easy, CURLOPT_WRITEFUNCTION, &PageTransfer::onBytes);
        curl_easy_setopt(transfer->easy, CURLOPT_WRITEDATA, transfer.get());
        curl_easy_setopt(transfer->easy, CURLOPT_PRIVATE, transfer.get());
        curl_easy_setopt(transfer->easy, CURLOPT_NOSIGNAL, 1L);
        ask(*transfer);
        transfers.push_back(std::move(transfer));
    }
    int done = 0;
    bool failed = false;
    while (done < pages && !failed) {
        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            PageTransfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            long status = 0;
            curl_easy_getinfo(message->easy_handle, CURLINFO_RESPONSE_CODE, &status);
            const CURLcode result = message->data.result;
            curl_multi_remove_handle(multi, transfer->easy);
            if (result != CURLE_OK || status != 200 || !transfer->end()) {
                std::fprintf(stderr, "bench_sync_limit: a page failed (%s, HTTP %ld)\n", curl_easy_strerror(result), status);
                failed = true;
                break;
            }
            ++done;
            if (asked < pages)
                ask(*transfer);
        }
        if (!failed && done < pages)
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    for (const auto& transfer : transfers)
        curl_multi_remove_handle(multi, transfer->easy);
    transfers.clear();
    curl_multi_cleanup(multi);
    if (failed)
        return std::nullopt;
    QElapsedTimer commit;
    commit.start();
    transaction.commit();
    Figures figures;
    figures.insertSeconds = inserter.seconds() + commit.nsecsElapsed() / 1e9;
    figures.songs = inserter.songs();
    figures.seconds = wall.nsecsElapsed() / 1e9;
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString url;
    QString user = QStringLiteral("ann");
    QString password = QStringLiteral("bench-pass");
    int songs = 100000;
    int inFlight = 4;
    int runs = 5;
    bool json = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const auto value = [&] { return i + 1 < args.size() ? args[++i] : QString(); };
        if (args[i] == QLatin1String("--help") || args[i] == QLatin1String("-h")) {
            std::printf("%s\n", kUsage);
            return 0;
        }
        if (args[i] == QLatin1String("--url"))
            url = value();
        else if (args[i] == QLatin1String("--user"))
            user = value();
        else if (args[i] == QLatin1String("--password"))
            password = value();
        else if (args[i] == QLatin1String("--songs"))
            songs = value().toInt();
        else if (args[i] == QLatin1String("--in-flight"))
            inFlight = value().toInt();
        else if (args[i] == QLatin1String("--runs"))
            runs = value().toInt();
        else if (args[i] == QLatin1String("--json"))
            json = true;
        else
            url.clear(), i = int(args.size());
    }
    if (url.isEmpty() || songs < 1 || inFlight < 1 || runs < 1) {
        std::fprintf(stderr, "%s\n", kUsage);
        return 1;
    }
    QUrlQuery auth;
    auth.addQueryItem(QStringLiteral("u"), user);
    auth.addQueryItem(QStringLiteral("v"), QStringLiteral("1.15.0"));
    auth.addQueryItem(QStringLiteral("c"), QStringLiteral("Velorin"));
    auth.addQueryItem(QStringLiteral("p"), QStringLiteral("enc:") + QString::fromLatin1(password.toUtf8().toHex()));

    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::vector<double> seconds;
    for (int r = 0; r < runs; ++r) {
        const std::optional<Figures> f = runOnce(QUrl(url), auth, songs, inFlight, json);
        if (!f)
            return 1;
        if (f->songs != songs) {
            std::fprintf(stderr, "bench_sync_limit: read %lld songs of %d\n", f->songs, songs);
            return 1;
        }
        std::printf("run=%d songs=%lld seconds=%.2f insert_s=%.2f\n", r + 1, f->songs, f->seconds, f->insertSeconds);
        std::fflush(stdout);
        seconds.push_back(f->seconds);
    }
    curl_global_cleanup();
    std::sort(seconds.begin(), seconds.end());
    std::printf("limit_seconds min=%.2f median=%.2f max=%.2f runs=%d\n", seconds.front(), seconds[seconds.size() / 2],
                seconds.back(), runs);
    return 0;
}
