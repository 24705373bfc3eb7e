// The limit a library sync is measured against: the same song pages as the sync asks for
// (search3, 500 songs a page), with as many requests in flight, each reply read with a
// streaming reader (or, with --json, Qt's JSON reader, as an OpenSubsonic server's pages are
// read), every song inserted into the program's song table in one transaction, and nothing
// else. Against a Subsonic server such as bench_sync_server.
//   bench_sync_limit --url URL [--user U] [--password P] [--songs N] [--in-flight K] [--runs R] [--json]
#include "database/schema.h"
#include "database/sqlite_connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <vector>

using namespace velorin;

namespace {

constexpr int kPageSize = 500;

// The song attributes a Subsonic server sends, in the order of the insert below.
constexpr std::array<const char*, 16> kAttributes{"id", "title", "album", "artist", "albumId", "artistId", "track",
                                                  "year", "duration", "bitRate", "size", "suffix", "contentType",
                                                  "path", "created", "coverArt"};

struct Figures {
    double seconds = 0;
    double parseSeconds = 0;
    double insertSeconds = 0;
    qint64 songs = 0;
};

QString insertSql()
{
    return QStringLiteral(
        "INSERT OR REPLACE INTO song (_id, server_type, server_id, section_id, item_id, title, album, artist, album_id, "
        "artist_id, track, year, duration, bit_rate, size, suffix, content_type, path, create_time, cover_art_id, type) "
        "VALUES (?,'subsonic','limit','default',?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,'music')");
}

using Row = std::array<QString, kAttributes.size()>;

void readXmlPage(const QByteArray& body, std::vector<Row>& rows)
{
    QXmlStreamReader xml(body);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("song"))
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        auto& row = rows.emplace_back();
        for (size_t i = 0; i < kAttributes.size(); ++i)
            row[i] = attributes.value(QLatin1String(kAttributes[i])).toString();
    }
}

void readJsonPage(const QByteArray& body, std::vector<Row>& rows)
{
    const QJsonArray songs = QJsonDocument::fromJson(body)
                                 .object()
                                 .value(QLatin1String("subsonic-response"))
                                 .toObject()
                                 .value(QLatin1String("searchResult3"))
                                 .toObject()
                                 .value(QLatin1String("song"))
                                 .toArray();
    for (const QJsonValue& value : songs) {
        const QJsonObject song = value.toObject();
        auto& row = rows.emplace_back();
        for (size_t i = 0; i < kAttributes.size(); ++i) {
            const QJsonValue field = song.value(QLatin1String(kAttributes[i]));
            row[i] = field.isDouble() ? QString::number(field.toInteger()) : field.toString();
        }
    }
}

Figures runOnce(QNetworkAccessManager& network, const QUrl& base, const QUrlQuery& auth, int songs, int inFlight,
                bool json)
{
    QTemporaryDir folder;
    SqliteConnection db(folder.filePath(QStringLiteral("limit.db")));
    db.query(QStringLiteral("PRAGMA journal_mode=WAL"));
    db.execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
    createSchema(db, kDatabaseVersion);

    QElapsedTimer wall;
    wall.start();
    Figures figures;
    const int pages = (songs + kPageSize - 1) / kPageSize + 1; // the last one answers empty, as the sync's does
    std::vector<Row> rows;
    rows.reserve(size_t(pages) * kPageSize);
    int asked = 0;
    int done = 0;
    QEventLoop loop;
    std::function<void()> askNext = [&] {
        const int page = asked++;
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
        QNetworkReply* reply = network.get(QNetworkRequest(url));
        QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply] {
            reply->deleteLater();
            QElapsedTimer parse;
            parse.start();
            const QByteArray body = reply->readAll();
            if (json)
                readJsonPage(body, rows);
            else
                readXmlPage(body, rows);
            figures.parseSeconds += parse.nsecsElapsed() / 1e9;
            if (++done == pages)
                loop.quit();
            else if (asked < pages)
                askNext();
        });
    };
    for (int i = 0; i < std::min(inFlight, pages); ++i)
        askNext();
    loop.exec();

    QElapsedTimer insert;
    insert.start();
    {
        SqliteTransaction transaction(db);
        SqliteStatement& statement = db.cached(insertSql());
        for (const auto& row : rows) {
            statement.clearBindings();
            statement.bindText(1, QStringLiteral("subsonic_limit_default_") + row[0]);
            for (size_t i = 0; i < row.size(); ++i) {
                const int index = int(i) + 2;
                if (i >= 6 && i <= 10)
                    statement.bindInt(index, row[i].toLongLong());
                else
                    statement.bindText(index, row[i]);
            }
            statement.run();
        }
        transaction.commit();
    }
    figures.insertSeconds = insert.nsecsElapsed() / 1e9;
    figures.songs = qint64(rows.size());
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
        std::fprintf(stderr, "usage: bench_sync_limit --url URL [--user U] [--password P] [--songs N] [--in-flight K] [--runs R] [--json]\n");
        return 1;
    }
    QUrlQuery auth;
    auth.addQueryItem(QStringLiteral("u"), user);
    auth.addQueryItem(QStringLiteral("v"), QStringLiteral("1.15.0"));
    auth.addQueryItem(QStringLiteral("c"), QStringLiteral("Velorin"));
    auth.addQueryItem(QStringLiteral("p"), QStringLiteral("enc:") + QString::fromLatin1(password.toUtf8().toHex()));

    QNetworkAccessManager network;
    std::vector<double> seconds;
    for (int r = 0; r < runs; ++r) {
        const Figures f = runOnce(network, QUrl(url), auth, songs, inFlight, json);
        if (f.songs != songs) {
            std::fprintf(stderr, "bench_sync_limit: read %lld songs of %d\n", f.songs, songs);
            return 1;
        }
        std::printf("run=%d songs=%lld seconds=%.2f parse_s=%.2f insert_s=%.2f\n", r + 1, f.songs, f.seconds,
                    f.parseSeconds, f.insertSeconds);
        std::fflush(stdout);
        seconds.push_back(f.seconds);
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("limit_seconds min=%.2f median=%.2f max=%.2f runs=%d\n", seconds.front(), seconds[seconds.size() / 2],
                seconds.back(), runs);
    return 0;
}
