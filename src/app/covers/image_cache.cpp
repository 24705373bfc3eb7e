/*
 * Keeps downloaded pictures on disk and answers requests for them by key. A request passes through
 * file(), which tries a fresh stored file, then a remembered refusal, then a download already
 * running for the key, and only then calls fetch(). fetch() checks that the body is a picture, has
 * store() write it, and wakes the waiters through the Download object's signal. The digest index,
 * the refused keys and the running downloads are state shared by these steps, so code after a
 * suspension must first check that the cache still exists.
 */
#include "app/covers/image_cache.h"

#include "base/app_paths.h"
#include "base/md5_hex.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace velorin {

// One running fetch; later callers of the same key wait for its signal.
class ImageCache::Download : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // At most one of file and error is set, and both before done() is emitted. A waiter that finds
    // neither goes on to fetch for itself.
    std::optional<QString> file;
    std::optional<HttpError> error;
signals:
    void done();
};

namespace {

HttpClientOptions cacheClientOptions()
{
    HttpClientOptions options;
    options.connectTimeoutMs = 5000;
    options.idleTimeoutMs = 20000;
    options.timeoutMs = 60000;
    return options;
}

} // namespace

ImageCache::ImageCache(ImageCacheOptions options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_client(new HttpClient(cacheClientOptions(), this))
{
    // The body limit belongs to each cache's options, so it is added here to the common timeouts;
    // by default it is 32 * 1024 * 1024 = 33554432 bytes.
    auto client = m_client->options();
    client.maxBodyBytes = m_options.maxFileBytes;
    m_client->setOptions(client);
}

ImageCache::~ImageCache() = default;

ImageCache& ImageCache::instance()
{
    // Held by pointer and never deleted, so no destructor runs for it at program exit.
    static ImageCache* cache =
        new ImageCache(ImageCacheOptions{AppPaths::temporaryFolder() + QStringLiteral("/vl_caches/assets")});
    return *cache;
}

QString ImageCache::endingForContentType(const QByteArray& contentType)
{
    // Parameters and letter case are dropped: "Image/PNG; charset=x" becomes "image/png" and gives
    // ".png".
    const QByteArray type = contentType.split(';').value(0).trimmed().toLower();
    static const QList<QPair<QByteArray, QString>> known{
        {"image/jpeg", QStringLiteral(".jpg")}, {"image/jpg", QStringLiteral(".jpg")},
        {"image/png", QStringLiteral(".png")},  {"image/webp", QStringLiteral(".webp")},
        {"image/gif", QStringLiteral(".gif")},  {"image/bmp", QStringLiteral(".bmp")},
        {"image/svg+xml", QStringLiteral(".svg")}, {"image/avif", QStringLiteral(".avif")},
        {"text/html", QStringLiteral(".html")}, {"application/xhtml+xml", QStringLiteral(".html")},
        {"text/plain", QStringLiteral(".txt")}, {"application/json", QStringLiteral(".json")},
        {"text/json", QStringLiteral(".json")}, {"text/xml", QStringLiteral(".xml")},
        {"application/xml", QStringLiteral(".xml")}};
    for (const auto& [name, ending] : known)
        if (type == name)
            return ending;
    // The suffix rules come after the table because "image/svg+xml" also ends in "+xml" and would
    // otherwise be stored as ".xml".
    if (type.endsWith("+json"))
        return QStringLiteral(".json");
    if (type.endsWith("+xml"))
        return QStringLiteral(".xml");
    return QStringLiteral(".img");
}

QHash<QString, QString>& ImageCache::index() const
{
    if (!m_index) {
        m_index.emplace();
        for (const QString& name : QDir(m_options.folder).entryList(QDir::Files)) {
            const qsizetype dot = name.indexOf(u'.');
            // Names with no dot, or starting with one, have no digest part and stay out of the
            // index.
            if (dot > 0)
                m_index->insert(name.left(dot), name);
        }
    }
    return *m_index;
}

std::optional<QString> ImageCache::storedFile(const QString& key) const
{
    const auto found = index().constFind(md5Hex(key));
    if (found == index().cend())
        return std::nullopt;
    const QString path = QDir(m_options.folder).filePath(*found);
    // The file may have been deleted from outside since the index was read; dropping its entry
    // makes the key count as not stored.
    if (!QFileInfo::exists(path)) {
        index().remove(md5Hex(key));
        return std::nullopt;
    }
    return path;
}

void ImageCache::remove(const QString& key)
{
    m_refused.remove(key);
    const QString digest = md5Hex(key);
    index().remove(digest);
    const QDir dir(m_options.folder);
    // Matches every ending, since the index knows one name per digest while an earlier answer may
    // have left a file with another content type.
    for (const QString& name : dir.entryList({digest + QStringLiteral(".*")}, QDir::Files))
        QFile::remove(dir.filePath(name));
}

QCoro::Task<QString> ImageCache::file(QUrl url, QString key, HeaderList headers)
{
    const std::optional<QString> stored = storedFile(key);
    if (stored) {
        const QDateTime written = QFileInfo(*stored).lastModified();
        // With the default 30 days, a file written on 1 March at noon is returned without a
        // request until 31 March at noon.
        if (written.addDays(m_options.staleAfterDays) > QDateTime::currentDateTime())
            co_return *stored;
    }
    // A refused key still gives its stale file if there is one; no request is made either way.
    if (m_refused.contains(key)) {
        if (stored)
            co_return *stored;
        throw HttpError(HttpErrorKind::badResponse, QStringLiteral("The server refused this picture before"),
                        HttpRequestOptions{});
    }
    if (const QPointer<Download> running = m_running.value(key)) {
        co_await qCoro(running.get(), &Download::done);
        // A copy: a task's result is moved from the value it is given, and the download's file
        // is every waiter's.
        if (running && running->file)
            co_return QString(*running->file);
        if (running && running->error)
            throw *running->error;
    }
    try {
        co_return co_await fetch(std::move(url), key, std::move(headers));
    } catch (const HttpError&) {
        // Looked up again because store() removes the old file before writing the new one, so a
        // failed write can leave nothing to fall back on.
        if (stored && QFileInfo::exists(*stored))
            co_return *stored;
        throw;
    }
}

namespace {

// The body starts as a picture format the covers can show (or is an SVG document it says it is).
bool looksLikePicture(const QByteArray& body, const QByteArray& contentType)
{
    // The first bytes decide, whatever the content type says. In WebP the four bytes after "RIFF"
    // are a size, so the format name is compared at offset 8.
    if (body.startsWith("\x89PNG\r\n\x1a\n") || body.startsWith("\xff\xd8\xff") || body.startsWith("GIF87a")
        || body.startsWith("GIF89a") || body.startsWith("BM") || (body.startsWith("RIFF") && body.mid(8, 4) == "WEBP"))
        return true;
    // SVG is text without a fixed signature, so both the declared type and an "<svg" within the
    // first 4096 bytes are required.
    return contentType.trimmed().toLower().startsWith("image/svg+xml") && body.left(4096).contains("<svg");
}

// The server answered that it has no such picture (not a failure to reach it, nor one that a
// new sign-in or a later try may mend).
bool isRefusal(const HttpError& error)
{
    if (!error.response())
        return false;
    const int status = error.response()->status;
    // A successful status with badResponse is fetch()'s own verdict that the body is no picture.
    // Statuses such as 401 or 503 return false below, so the key may be asked for again.
    if (status >= 200 && status < 300)
        return error.kind() == HttpErrorKind::badResponse;
    return status == 400 || status == 404 || status == 410;
}

} // namespace

QCoro::Task<QString> ImageCache::fetch(QUrl url, QString key, HeaderList headers)
{
    // The download object outlives the fetch by a turn of the loop, so waiters still read it.
    QPointer<Download> download = new Download(this);
    // Registered before the first suspension, so a second call for the key finds this download
    // instead of starting its own.
    m_running.insert(key, download);
    const QPointer<ImageCache> self(this);
    // Ends the download for all waiters. The result is set before the signal, as waiters read it
    // when they resume, and the entry leaves m_running first, so a call made during the signal
    // does not wait for a done() that has already passed. If the cache was destroyed, its child
    // download went with it and nothing is left to tell.
    auto finish = [&](std::optional<QString> file, std::optional<HttpError> error) {
        if (!download)
            return;
        download->file = std::move(file);
        download->error = std::move(error);
        if (self && m_running.value(key) == download)
            m_running.remove(key);
        emit download->done();
        download->deleteLater();
    };
    HttpRequestOptions request;
    request.url = std::move(url);
    request.headers = std::move(headers);
    request.responseType = ResponseType::bytes;
    try {
        HttpClient* client = m_client;
        const HttpResponse response = co_await client->send(std::move(request));
        // The cache may have been destroyed during the request; throwing here keeps the code below
        // from touching its members.
        if (!self)
            throw HttpError(HttpErrorKind::cancelled, QStringLiteral("The image cache is gone"), HttpRequestOptions{});
        // Only a picture is kept: a server's error page or XML answer, whatever type it claims,
        // would be shown as a broken cover until it went stale.
        if (!looksLikePicture(response.body, response.header("Content-Type")))
            throw HttpError(HttpErrorKind::badResponse,
                            QStringLiteral("The answer is not a picture (Content-Type: %1, %2 bytes)")
                                .arg(QString::fromLatin1(response.header("Content-Type")).left(80))
                                .arg(response.body.size()),
                            response.request, response);
        const QString stored = store(key, response.body, response.header("Content-Type"));
        // Thrown without the response, unlike the error above, so a failed write is not taken for
        // the server's refusal and a later call tries again.
        if (stored.isEmpty())
            throw HttpError(HttpErrorKind::badResponse, QStringLiteral("The picture could not be stored"), response.request);
        finish(stored, std::nullopt);
        co_return stored;
    } catch (const HttpError& error) {
        if (self && isRefusal(error))
            m_refused.insert(key);
        finish(std::nullopt, error);
        throw;
    }
}

// Replaces the key's file and returns its path, or an empty string when it could not be written.
// The remove() call also clears an earlier refusal and any file with a different ending.
QString ImageCache::store(const QString& key, const QByteArray& body, const QByteArray& contentType)
{
    QDir().mkpath(m_options.folder);
    remove(key);
    const QString name = md5Hex(key) + endingForContentType(contentType);
    const QString path = QDir(m_options.folder).filePath(name);
    QSaveFile out(path);
    // QSaveFile writes to a temporary file and renames it on commit, so a partly written picture
    // never appears under the final name.
    if (!out.open(QIODevice::WriteOnly) || out.write(body) != body.size() || !out.commit())
        return {};
    index().insert(md5Hex(key), name);
    evict();
    return path;
}

void ImageCache::evict()
{
    QFileInfoList files = QDir(m_options.folder).entryInfoList(QDir::Files, QDir::Time);
    // newest first: what lies beyond the limit is the oldest
    for (qsizetype i = m_options.maxFiles; i < files.size(); ++i) {
        const QString name = files.at(i).fileName();
        index().remove(name.left(name.indexOf(u'.')));
        QFile::remove(files.at(i).absoluteFilePath());
    }
}

} // namespace velorin

#include "image_cache.moc"
