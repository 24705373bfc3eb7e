#pragma once

#include <QCache>
#include <QImage>
#include <QMutex>
#include <QQuickAsyncImageProvider>
#include <QThreadPool>

namespace velorin {

// The one image provider of covers, "image://cover/<percent-encoded file path>". Every picture is
// decoded and scaled on a worker thread at the size it is drawn (the Image's sourceSize), and the
// scaled pictures are kept in memory, so a list scrolled back and forth does not decode again.
// A file that gives no picture answers an error: the control shows its placeholder.
// "?r=<radius>" rounds the corners of a picture cut to fill the sourceSize; "&b=<sigma>" blurs
// it there by a Gaussian (both in pixels of the sourceSize): the same picture on every renderer.
class CoverImageProvider : public QQuickAsyncImageProvider {
public:
    CoverImageProvider();
    ~CoverImageProvider() override;

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

    // True once a response of this provider has its answer (its finished signal may have gone).
    static bool isFinished(const QQuickImageResponse* response);

    // The source of a cached file for an Image.
    static QString sourceFor(const QString& filePath);

    // The decoded pictures kept, by file and size (bytes): a few screens of covers, enough to
    // scroll back without decoding again. A cover decodes in about a millisecond, while a larger
    // budget fills up over a session of pages and searches that each show covers of their own.
    static constexpr qint64 kMemoryBudget = qint64(16) * 1024 * 1024;
    // What the decoded pictures kept hold now (bytes).
    qint64 keptBytes() const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

} // namespace velorin
