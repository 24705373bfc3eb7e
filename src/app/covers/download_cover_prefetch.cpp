/*
 * Fetches a song's cover into the image cache in the background: the server's candidate addresses
 * are narrowed to one, which is then downloaded.
 */
#include "app/covers/download_cover_prefetch.h"

#include "app/covers/cover_download.h"
#include "app/covers/image_cache.h"
#include "base/logging.h"
#include "base/task.h"
#include "server/music_service.h"

namespace velorin {

namespace {

// Both parameters are taken by value, so the coroutine's frame keeps the song and server alive
// across each co_await after the caller has returned.
QCoro::Task<> prefetch(SongRow song, std::shared_ptr<MusicService> server)
{
    try {
        const QStringList candidates = server->coverUrl(song.id, song.album, song.artists.join(u'/'),
                                                        song.coverArtId.value_or(QString()), CoverType::song);
        const QString url = co_await firstReachableUrl(*server, candidates);
        // With no usable address it ends quietly, without a log line.
        if (url.isEmpty())
            co_return;
        co_await downloadCoverFile(ImageCache::instance(), url, {QStringLiteral(".txt")}, serverHeadersFor(*server, url));
    } catch (const std::exception& e) {
        logError(QStringLiteral("下载封面失败: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace

void prefetchDownloadCover(SongRow song, std::shared_ptr<MusicService> server)
{
    if (server)
        spawn(prefetch(std::move(song), std::move(server)), QStringLiteral("下载封面"));
}

} // namespace velorin
