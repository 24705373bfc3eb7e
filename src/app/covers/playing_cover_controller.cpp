/*
 * Turns cover files into small blurred JPEGs and alternates them between two slots. The first
 * picture goes straight into slot A; later ones wait, are decoded, and are parked in m_pending
 * while the debounce timer runs. Its timeout calls swap(), which fills the slot not on show, flips
 * m_showingA and emits changed().
 */
#include "app/covers/playing_cover_controller.h"

#include "app/covers/cover_decoder.h"
#include "app/covers/gaussian_blur.h"
#include "base/logging.h"

#include <QBuffer>
#include <QCoroTimer>
#include <QCryptographicHash>
#include <QFile>
#include <QImageWriter>
#include <QPointer>

#include <cmath>


namespace velorin {

namespace {

constexpr int kBlurWidth = 100;
// A blur radius of 14 as blur filters take it: three standard deviations.
constexpr double kBlurRadius = 14.0;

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
    // A 300x200 picture gives 200 * 100 / 300 = 66.7, so 67 rows; the minimum of 1 keeps a very
    // flat picture from rounding to no height.
    const int height = std::max(1, int(std::lround(double(picture.height()) * kBlurWidth / picture.width())));
    const QImage small = picture.scaled(kBlurWidth, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(100);
    // Sigma is 14 / 3, about 4.67 pixels of the 100-pixel-wide picture. JPEG has no alpha channel,
    // hence RGB32.
    if (!writer.write(gaussianBlurred(small, kBlurRadius / 3.0).convertToFormat(QImage::Format_RGB32))) {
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
    // Only a missing file name selects the default. A name that is empty or cannot be decoded
    // gives none.
    if (!file)
        return m_default;
    return blurredCover(*file);
}

QCoro::Task<> PlayingCoverController::loadFor(std::optional<QString> coverFile)
{
    // Runs without suspending. If decoding gives none, slot A stays empty and the next call takes
    // this path again.
    if (!m_a) {
        m_a = decode(coverFile);
        emit changed();
        co_return;
    }
    // The controller may be destroyed during the wait, so it is checked before any member is used.
    const QPointer<PlayingCoverController> self(this);
    QTimer wait;
    wait.setSingleShot(true);
    wait.start(m_timing.waitMs);
    co_await wait;
    if (!self)
        co_return;
    std::optional<BlurredCover> next = decode(coverFile);
    // A song without a usable picture leaves the shown one in place.
    if (!next)
        co_return;
    const std::optional<BlurredCover>& shown = m_showingA ? m_a : m_b;
    if (shown && shown->second == next->second)
        co_return;
    m_pending = std::move(next);
    // Starting a running timer restarts it: pictures ready at 0 and 1500 ms cause one swap at 3500
    // ms, with the later picture.
    m_debounce.start(m_timing.debounceMs);
}

void PlayingCoverController::swap()
{
    // m_showingA starts true, so the first swap fills B, the second A, and so on; the picture on
    // show is not overwritten while the view fades.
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
