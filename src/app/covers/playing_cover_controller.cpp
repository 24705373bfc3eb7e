#include "app/covers/playing_cover_controller.h"

#include "app/covers/cover_decoder.h"
#include "base/logging.h"

#include <QBuffer>
#include <QCoroTimer>
#include <QCryptographicHash>
#include <QFile>
#include <QImageWriter>
#include <QPointer>

#include <cmath>
#include <vector>

namespace velorin {

namespace {

constexpr int kBlurWidth = 100;
constexpr double kBlurRadius = 14.0;

// A separable Gaussian; sigma is a third of the radius, as the usual blur filters take it.
QImage gaussianBlur(const QImage& source, double radius)
{
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const double sigma = std::max(0.5, radius / 3.0);
    const int reach = int(std::ceil(radius));
    std::vector<double> kernel(2 * reach + 1);
    double sum = 0;
    for (int i = -reach; i <= reach; ++i)
        sum += kernel[i + reach] = std::exp(-(i * i) / (2 * sigma * sigma));
    for (double& k : kernel)
        k /= sum;
    const int w = image.width(), h = image.height();
    auto pass = [&](const QImage& in, bool horizontal) {
        QImage out(in.size(), QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < w; ++x) {
                double a = 0, r = 0, g = 0, b = 0;
                for (int i = -reach; i <= reach; ++i) {
                    const int sx = horizontal ? std::clamp(x + i, 0, w - 1) : x;
                    const int sy = horizontal ? y : std::clamp(y + i, 0, h - 1);
                    const QRgb p = reinterpret_cast<const QRgb*>(in.constScanLine(sy))[sx];
                    const double k = kernel[i + reach];
                    a += k * qAlpha(p);
                    r += k * qRed(p);
                    g += k * qGreen(p);
                    b += k * qBlue(p);
                }
                line[x] = qRgba(int(std::lround(r)), int(std::lround(g)), int(std::lround(b)), int(std::lround(a)));
            }
        }
        return out;
    };
    return pass(pass(image, true), false);
}

} // namespace

std::optional<BlurredCover> blurredCover(const QString& file)
{
    // A song without a cover is normal, not an error.
    if (file.isEmpty())
        return std::nullopt;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        logError(QStringLiteral("封面图片解析失败: ") + in.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = in.readAll();
    in.close();
    // decoded no larger than needed: a large cover or the program's own background would
    // otherwise be drawn in full on the window's thread at every change of song
    const QImage picture = decodeCoverImage(file, QSize(kBlurWidth, 1));
    if (picture.isNull())
        return std::nullopt;
    const int height = std::max(1, int(std::lround(double(picture.height()) * kBlurWidth / picture.width())));
    const QImage small = picture.scaled(kBlurWidth, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(100);
    if (!writer.write(gaussianBlur(small, kBlurRadius).convertToFormat(QImage::Format_RGB32))) {
        logError(QStringLiteral("封面图片解析失败: ") + writer.errorString());
        return std::nullopt;
    }
    return BlurredCover{jpeg, QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex())};
}

PlayingCoverController::PlayingCoverController(QString defaultFile, Timing timing, QObject* parent)
    : QObject(parent)
    , m_timing(timing)
{
    if (!defaultFile.isEmpty())
        m_default = blurredCover(defaultFile);
    m_debounce.setSingleShot(true);
    connect(&m_debounce, &QTimer::timeout, this, &PlayingCoverController::swap);
}

QString PlayingCoverController::sourceOf(const std::optional<BlurredCover>& slot)
{
    if (!slot)
        return {};
    return QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(slot->first.toBase64());
}

QString PlayingCoverController::image() const
{
    return sourceOf(m_a ? m_a : m_default);
}

std::optional<BlurredCover> PlayingCoverController::decode(const std::optional<QString>& file) const
{
    if (!file)
        return m_default;
    return blurredCover(*file);
}

QCoro::Task<> PlayingCoverController::loadFor(std::optional<QString> coverFile)
{
    if (!m_a) {
        m_a = decode(coverFile);
        emit changed();
        co_return;
    }
    const QPointer<PlayingCoverController> self(this);
    QTimer wait;
    wait.setSingleShot(true);
    wait.start(m_timing.waitMs);
    co_await wait;
    if (!self)
        co_return;
    std::optional<BlurredCover> next = decode(coverFile);
    if (!next)
        co_return;
    const std::optional<BlurredCover>& shown = m_showingA ? m_a : m_b;
    if (shown && shown->second == next->second)
        co_return;
    m_pending = std::move(next);
    m_debounce.start(m_timing.debounceMs);
}

void PlayingCoverController::swap()
{
    if (!m_b || m_showingA) {
        m_b = m_pending;
        m_showingA = false;
    } else {
        m_a = m_pending;
        m_showingA = true;
    }
    emit changed();
}

} // namespace velorin
