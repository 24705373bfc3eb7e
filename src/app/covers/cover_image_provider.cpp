#include "app/covers/cover_image_provider.h"

#include "app/covers/cover_decoder.h"
#include "app/covers/gaussian_blur.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRunnable>
#include <QUrl>
#include <QUrlQuery>

#include <atomic>

namespace velorin {

struct CoverImageProvider::Shared {
    QMutex mutex;
    QCache<QString, QImage> images{int(kMemoryBudget / 1024)}; // cost in KiB
    QThreadPool pool;

    Shared()
    {
        // Decoding is short and bursty; two workers keep the other cores for the rest of the program.
        pool.setMaxThreadCount(2);
    }
};

namespace {

class CoverImageResponse;

// What the worker and the response share: the engine may delete a response it no longer wants
// at any time, so the worker reaches it only through this, under the lock.
struct ResponseLink {
    QMutex mutex;
    CoverImageResponse* response = nullptr;
    std::atomic<bool> cancelled{false};
};

class CoverImageResponse : public QQuickImageResponse {
public:
    explicit CoverImageResponse(std::shared_ptr<ResponseLink> link) : m_link(std::move(link))
    {
        m_link->response = this;
    }
    ~CoverImageResponse() override
    {
        QMutexLocker lock(&m_link->mutex);
        m_link->response = nullptr;
    }
    QQuickTextureFactory* textureFactory() const override
    {
        return m_image.isNull() ? nullptr : QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override { return m_image.isNull() ? QStringLiteral("no cover") : QString(); }
    void cancel() override { m_link->cancelled = true; }

    // Called by the worker with the link locked.
    void finish(QImage image)
    {
        m_image = std::move(image);
        m_finished = true;
        emit finished();
    }
    bool isFinished() const { return m_finished; }

private:
    std::shared_ptr<ResponseLink> m_link;
    QImage m_image;
    std::atomic<bool> m_finished{false};
};

void finish(const std::shared_ptr<ResponseLink>& link, QImage image)
{
    QMutexLocker lock(&link->mutex);
    if (link->response)
        link->response->finish(std::move(image));
}

QString memoryKey(const QString& path, const QSize& size)
{
    const QFileInfo info(path);
    return path + u'|' + QString::number(info.lastModified().toMSecsSinceEpoch()) + u'|' + QString::number(size.width())
        + u'x' + QString::number(size.height());
}

// The picture cut to fill `size` from its middle, with rounded corners (done here, off the UI
// thread, because the toolkit has no cheap rounded clip).
QImage roundedCrop(const QImage& image, const QSize& size, double radius)
{
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    painter.setClipPath(clip);
    const QSize covered = image.size().scaled(size, Qt::KeepAspectRatioByExpanding);
    const QRect target((size.width() - covered.width()) / 2, (size.height() - covered.height()) / 2, covered.width(),
                       covered.height());
    painter.drawImage(target, image);
    painter.end();
    return out;
}

// The picture cut to fill `size`, blurred there by a Gaussian of `sigma` (pixels of that size),
// then its corners rounded: the blur sees only what is shown, and its edges stay sharp.
QImage blurredCrop(const QImage& image, const QSize& size, double sigma, double radius)
{
    const QImage blurred = gaussianBlurred(roundedCrop(image, size, 0), sigma);
    return radius > 0 ? roundedCrop(blurred, size, radius) : blurred;
}

} // namespace

CoverImageProvider::CoverImageProvider() : m_shared(std::make_shared<Shared>()) {}

CoverImageProvider::~CoverImageProvider()
{
    m_shared->pool.clear();
    m_shared->pool.waitForDone();
}

bool CoverImageProvider::isFinished(const QQuickImageResponse* response)
{
    const auto* own = dynamic_cast<const CoverImageResponse*>(response);
    return own && own->isFinished();
}

qint64 CoverImageProvider::keptBytes() const
{
    QMutexLocker lock(&m_shared->mutex);
    return qint64(m_shared->images.totalCost()) * 1024;
}

QString CoverImageProvider::sourceFor(const QString& filePath)
{
    return QStringLiteral("image://cover/") + QString::fromLatin1(QUrl::toPercentEncoding(filePath));
}

QQuickImageResponse* CoverImageProvider::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    auto link = std::make_shared<ResponseLink>();
    auto* response = new CoverImageResponse(link);
    // "<encoded path>", optionally followed by "?r=<corner radius>&b=<blur sigma>", both in
    // pixels of the drawn size
    const qsizetype mark = id.indexOf(u'?');
    const QString path = QUrl::fromPercentEncoding(id.left(mark < 0 ? id.size() : mark).toUtf8());
    const QUrlQuery query(mark < 0 ? QString() : id.mid(mark + 1));
    const double radius = std::max(0.0, query.queryItemValue(QStringLiteral("r")).toDouble());
    const double blur = std::max(0.0, query.queryItemValue(QStringLiteral("b")).toDouble());
    // The provider waits for its workers before it goes, so they may use its state directly.
    Shared* shared = m_shared.get();
    shared->pool.start([link, path, requestedSize, radius, blur, shared] {
        if (link->cancelled) {
            finish(link, {});
            return;
        }
        // A blurred picture is made from the decoded one each time (a slider makes many); only
        // the decoded one is kept.
        const QString key = memoryKey(path, requestedSize) + u'|' + QString::number(blur > 0 ? 0.0 : radius);
        auto blurredIfAsked = [&](const QImage& decoded) {
            if (blur <= 0 || decoded.isNull())
                return decoded;
            if (link->cancelled)
                return QImage();
            const bool sized = requestedSize.isValid() && !requestedSize.isEmpty();
            return blurredCrop(decoded, sized ? requestedSize : decoded.size(), blur, radius);
        };
        {
            QMutexLocker lock(&shared->mutex);
            if (const QImage* kept = shared->images.object(key)) {
                const QImage copy = *kept;
                lock.unlock();
                finish(link, blurredIfAsked(copy));
                return;
            }
        }
        QImage image = decodeCoverImage(path, requestedSize);
        if (!image.isNull() && radius > 0 && blur <= 0 && requestedSize.isValid() && !requestedSize.isEmpty())
            image = roundedCrop(image, requestedSize, radius);
        if (!image.isNull()) {
            QMutexLocker lock(&shared->mutex);
            shared->images.insert(key, new QImage(image), int(qMax<qint64>(1, image.sizeInBytes() / 1024)));
        }
        finish(link, blurredIfAsked(image));
    });
    return response;
}

} // namespace velorin
