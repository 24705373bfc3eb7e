#pragma once

#include "server/http/http_client.h"
#include "server/http/http_headers.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

namespace velorin {

struct ImageCacheOptions {
    QString folder;          // the files live directly in it
    int staleAfterDays = 30; // an older file is fetched again (and used still when that fails)
    int maxFiles = 200;      // beyond this the least recently stored files go
    qint64 maxFileBytes = qint64(32) * 1024 * 1024;
};

// The on-disk cache of downloaded pictures, keyed by text. A file is named after the MD5 of its
// key and an ending taken from the answer's content type (".jpg", ".png", ".html", ".json", ...),
// so a cached error page can be told from a picture by its name.
class ImageCache : public QObject {
    Q_OBJECT
public:
    explicit ImageCache(ImageCacheOptions options, QObject* parent = nullptr);
    ~ImageCache() override;

    // The cache in vl_caches/assets of the temporary folder, made on first use.
    static ImageCache& instance();

    const ImageCacheOptions& options() const { return m_options; }
    HttpClient& httpClient() { return *m_client; }

    // The file stored under `key`, fetched from `url` with `headers` when there is none or it is
    // stale. Requests for one key that overlap share one download. Throws HttpError when there is
    // no file and the fetch fails. A key the server refused (it has no such picture, or answered
    // something else) is not asked again while the cache lives, until it is removed.
    QCoro::Task<QString> file(QUrl url, QString key, HeaderList headers);
    // The stored file of a key, stale or not; none when there is none.
    std::optional<QString> storedFile(const QString& key) const;
    // Forgets the key's file and any refusal of it.
    void remove(const QString& key);

    // The file ending the cache gives an answer of this content type.
    static QString endingForContentType(const QByteArray& contentType);

private:
    class Download;
    QCoro::Task<QString> fetch(QUrl url, QString key, HeaderList headers);
    QString store(const QString& key, const QByteArray& body, const QByteArray& contentType);
    void evict();
    // File names by key digest, read from the folder once: a look-up never lists the folder.
    QHash<QString, QString>& index() const;

    ImageCacheOptions m_options;
    HttpClient* m_client;
    QHash<QString, QPointer<Download>> m_running;
    QSet<QString> m_refused;
    mutable std::optional<QHash<QString, QString>> m_index;
};

} // namespace velorin
