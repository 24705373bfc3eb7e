/*
 * Talks to the user's own HTTP lyric service in two directions: one coroutine asks for lyrics for
 * a song, the other posts back the lyric the user picked. A search builds the query, awaits the
 * HTTP client and hands the reply bytes to the reader on a worker, which chooses between JSON and
 * plain text by content type. Both coroutines use the given client or else the shared one, and
 * turn an exception into a log line and a plain answer.
 */
#include "lyrics/custom_lyric_api.h"

#include "base/exception_text.h"
#include "base/logging.h"
#include "base/worker_task.h"
#include "base/secret_mask.h"
#include "server/http/general_http_client.h"
#include "server/http/http_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace velorin {

namespace {

const QString kPlugin = QStringLiteral("Custom API");

// Leaves `out` untouched when the key is missing or holds another type. An empty string counts as
// found.
bool readText(const QJsonObject& entry, const char* key, QString& out)
{
    const QJsonValue value = entry.value(QLatin1String(key));
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

// An empty text is still sent: a null value would drop the header.
QByteArray headerText(const QString& text)
{
    QByteArray value = text.toUtf8();
    // A null QString converts to a null QByteArray, whereas QByteArray("") is empty but not null.
    if (value.isNull())
        value = QByteArray("");
    return value;
}

} // namespace

bool isSaneLyricSize(const QString& lyric)
{
    // a UTF-16 unit is at least one UTF-8 byte and at most three
    if (lyric.size() > kMaxLyricBytes)
        return false;
    // Up to 87,381 units the tripled size already fits in 262,144 bytes, so no conversion is made.
    // Above that the real count decides: 100,000 ASCII letters pass, 100,000 Chinese characters of
    // three bytes each do not.
    return lyric.size() * 3 <= kMaxLyricBytes || lyric.toUtf8().size() <= kMaxLyricBytes;
}

QList<LyricsInfo> readCustomLyricsReply(const QByteArray& contentType, const QByteArray& body,
                                        const CustomLyricsRequest& request)
{
    const QString fallbackId = request.path.value_or(QString());
    // A substring test on lowered text, so "Application/JSON; charset=utf-8" counts as JSON too.
    if (!contentType.toLower().contains("application/json")) {
        if (body.size() > kMaxLyricBytes)
            return {};
        return {LyricsInfo{request.title, request.artist, fallbackId, kPlugin, QString::fromUtf8(body)}};
    }

    // Malformed text gives a null document, so it ends in the same empty answer as a JSON object
    // would.
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isArray())
        return {};
    QList<LyricsInfo> hits;
    for (const QJsonValue& value : doc.array()) {
        // One malformed entry discards the whole reply, including hits already gathered; an
        // oversized lyric further down costs only its own entry.
        if (!value.isObject())
            return {};
        const QJsonObject entry = value.toObject();
        LyricsInfo hit;
        hit.plugin = kPlugin;
        if (!readText(entry, "title", hit.title) || !readText(entry, "artist", hit.artist)
            || !readText(entry, "lyrics", hit.lyric))
            return {};
        // The id may be text or a number. Going through an integer keeps 1234567 as "1234567",
        // where formatting the double by default would give "1.23457e+06".
        const QJsonValue id = entry.value(QLatin1String("id"));
        if (id.isString())
            hit.id = id.toString();
        else if (id.isDouble())
            hit.id = QString::number(id.toInteger());
        else
            hit.id = fallbackId;
        if (isSaneLyricSize(hit.lyric))
            hits.append(hit);
    }
    return hits;
}

// The request is taken by value so that it lives in the coroutine frame across suspensions.
// `client` is only a pointer and must outlive the task.
QCoro::Task<QList<LyricsInfo>> requestCustomLyrics(CustomLyricsRequest request, HttpClient* client)
{
    HttpClient& http = client ? *client : generalHttpClient();
    HttpRequestOptions options;
    options.url = QUrl(request.lyricUrl);
    // The limit goes out as given; the clamp below affects only the byte cap, not what is asked
    // for.
    options.query = {
        {QStringLiteral("title"), request.title},
        {QStringLiteral("artist"), request.artist},
        {QStringLiteral("album"), request.album},
        {QStringLiteral("offset"), QStringLiteral("0")},
        {QStringLiteral("limit"), QString::number(request.limit)},
    };
    if (request.path)
        options.query.append({QStringLiteral("path"), *request.path});
    options.query.append({QStringLiteral("duration"), QString::number(request.duration)});
    if (request.authentication)
        options.setHeader("Authorization", headerText(*request.authentication));
    // For limits clamped to 1 and 20 the cap set next comes to 327,680 and 5,308,416 bytes.
    options.responseType = ResponseType::bytes;
    // Room for the asked hits at their largest; an endless or huge reply is cut off there.
    options.maxBodyBytes = kMaxLyricBytes * std::clamp(request.limit, 1, 20) + 64 * 1024;
    options.idleTimeoutMs = request.idleTimeoutMs;
    options.timeoutMs = request.timeoutMs;
    try {
        const HttpResponse response = co_await http.send(std::move(options));
        const QByteArray contentType = response.header("content-type");
        QList<LyricsInfo> hits = co_await onWorker([contentType, body = response.body, request] {
            return readCustomLyricsReply(contentType, body, request);
        });
        // An empty list has several causes, so the reader's size test is repeated here to warn
        // only about an oversized plain-text body.
        if (hits.isEmpty() && !response.body.isEmpty() && !contentType.toLower().contains("application/json")
            && response.body.size() > kMaxLyricBytes)
            logWarning(QStringLiteral("歌词过大，已忽略：%1 字节").arg(response.body.size()));
        co_return hits;
    } catch (...) {
        logError(QStringLiteral("获取歌词失败：") + maskSecrets(exceptionText(std::current_exception())));
    }
    co_return QList<LyricsInfo>{};
}

QCoro::Task<bool> confirmLyric(QString confirmUrl, std::optional<QString> authentication, LyricConfirmation lyric,
                               HttpClient* client)
{
    HttpClient& http = client ? *client : generalHttpClient();
    QJsonObject body{
        {QStringLiteral("title"), lyric.title},
        {QStringLiteral("artist"), lyric.artist},
        {QStringLiteral("album"), lyric.album},
        {QStringLiteral("lyrics"), lyric.lyrics},
        {QStringLiteral("path"), lyric.path},
    };
    // The id is left out when absent, while the path is sent even if empty.
    if (lyric.lyricsId)
        body.insert(QStringLiteral("lyricsId"), *lyric.lyricsId);
    HttpRequestOptions options;
    options.method = "POST";
    options.url = QUrl(confirmUrl);
    options.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    options.setHeader("Content-Type", "application/json");
    if (authentication)
        options.setHeader("Authorization", headerText(*authentication));
    options.responseType = ResponseType::bytes;
    try {
        // The reply is not looked at: a send that does not throw counts as confirmed.
        co_await http.send(std::move(options));
        logInfo("歌词确认成功");
        co_return true;
    } catch (...) {
        logError(QStringLiteral("歌词确认失败：") + maskSecrets(exceptionText(std::current_exception())));
    }
    co_return false;
}

} // namespace velorin
