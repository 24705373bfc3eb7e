/*
 * Supplies the queue controller with default ways to find a song's cover and to derive its accent
 * colour. The first hook turns a lookup into an album request for resolveCover; the second decodes
 * the resulting file on a pool thread and awaits the colour. Hooks the caller has already set are
 * kept.
 */
#include "app/covers/queue_cover_hooks.h"

#include "app/covers/cover_accent.h"
#include "app/covers/cover_decoder.h"
#include "app/covers/cover_palette_extraction.h"
#include "app/covers/resolve_cover.h"

#include <QCoroSignal>
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>

namespace velorin {

namespace {

QCoro::Task<std::optional<CoverResult>> resolveQueueCover(CoverLookup lookup)
{
    CoverRequest request;
    request.type = CoverType::album;
    request.id = lookup.albumId;
    request.coverArtId = lookup.coverArtId;
    request.album = lookup.album;
    request.artist = lookup.artist;
    request.server = lookup.server;
    const CoverAnswer answer = co_await resolveCover(std::move(request));
    CoverResult result;
    result.file = answer.second;
    // The address is set even when the download gave no file.
    if (!answer.first.isEmpty())
        result.address = QUrl(answer.first);
    co_return result;
}

QCoro::Task<CoverLook> lookOf(QString file)
{
    // Shared with the worker, so the promise outlives this coroutine if the wait below ends first.
    auto promise = std::make_shared<QPromise<QColor>>();
    QFuture<QColor> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, file] {
        const PictureSwatches swatches = pictureSwatches(decodeCoverImage(file, QSize(224, 224)));
        auto colour = [&](PaletteTarget target) -> std::optional<QColor> {
            // A swatch the cover lacks is passed on as none, leaving the choice to
            // coverAccentTarget.
            if (const auto swatch = swatches.of(target))
                return QColor::fromRgb(swatch->rgb);
            return std::nullopt;
        };
        promise->addResult(coverAccentTarget(colour(PaletteTarget::muted), colour(PaletteTarget::vibrant)));
        promise->finish();
    });
    QFutureWatcher<QColor> watcher;
    watcher.setFuture(future);
    // Waits at most 15 seconds, and not at all if the worker is already done.
    if (!future.isFinished())
        co_await qCoro(&watcher, &QFutureWatcherBase::finished, std::chrono::milliseconds(15000));
    CoverLook look;
    look.image = file;
    // After a timeout there is no result to read, and result() would block; the look then carries
    // the image without a palette.
    if (future.isFinished() && future.resultCount() > 0)
        look.palette = future.result();
    co_return look;
}

} // namespace

PlayQueueController::Hooks withCoverHooks(PlayQueueController::Hooks hooks)
{
    if (!hooks.resolveCover)
        hooks.resolveCover = resolveQueueCover;
    if (!hooks.lookOfCover)
        hooks.lookOfCover = lookOf;
    return hooks;
}

} // namespace velorin
