/*
 * Supplies a player's collaborators in memory: a queue that advances by position, a proxy that
 * hands out media addresses, and a player that logs each volume before applying it. A successful
 * skip changes the queue's index first and then posts the new item, so listeners already see the
 * new position. The HTTP helper answers range requests, which lets a served body be read from the
 * middle.
 */
#include "player_fixture.h"

#include "audio_files.h"

namespace velorin::test {

QCoro::Task<bool> FakeQueue::skipToNext()
{
    ++skips;
    // The attempt is already counted, so a refused skip shows in the counter too: at index 1 of
    // two, 1 + 1 >= 2 leaves the index alone and posts nothing.
    if (!m_hasQueue || !m_queue.currentIndex || *m_queue.currentIndex + 1 >= m_queue.effectiveIndices.size())
        co_return false;
    m_queue.currentIndex = *m_queue.currentIndex + 1;
    post(PlayerEvent::ofAudioInfo(m_queue.currentItem()));
    co_return true;
}

void FakeQueue::setQueue(PlayQueue queue)
{
    m_queue = std::move(queue);
    m_hasQueue = true;
}

QCoro::Task<> FakeProxy::restart()
{
    ++restarts;
    co_return;
}

MediaItem FakeProxy::mediaForItem(const QueueItem& item)
{
    if (item.cachedFilePath)
        return {QUrl::fromLocalFile(*item.cachedFilePath).toString(), {}, {}};
    return {QStringLiteral("http://127.0.0.1:%1/song/%2?u=me&t=secret-token").arg(port()).arg(item.id), headers, {}};
}

void RecordingPlayer::setVolume(double volume)
{
    // Started by the first volume, so that entry reads about 0 ms.
    if (!clock.isValid())
        clock.start();
    volumes << Volume{clock.elapsed(), volume};
    LocalPlayer::setVolume(volume);
    if (onVolume)
        onVolume(volume);
}

void serveFile(FakeHttpServer& server, const QByteArray& body, const QByteArray& contentType)
{
    server.setDefaultHandler([body, contentType](const RecordedRequest& request) {
        const QByteArray range = request.header("Range");
        qint64 from = 0;
        if (range.startsWith("bytes="))
            from = range.mid(6, range.indexOf('-') - 6).toLongLong();
        // A missing header, "bytes=0-" and an unparsable start all end up here with the whole
        // body.
        if (from <= 0)
            return FakeReply::ok(body, contentType).withHeader("Accept-Ranges", "bytes");
        // For "bytes=100-" on 1000 bytes this gives "bytes 100-999/1000"; a requested end is
        // ignored.
        const QByteArray contentRange = "bytes " + QByteArray::number(from) + "-" + QByteArray::number(body.size() - 1) + "/"
            + QByteArray::number(body.size());
        return FakeReply::withStatus(206, body.mid(from))
            .withHeader("Content-Type", contentType)
            .withHeader("Accept-Ranges", "bytes")
            .withHeader("Content-Range", contentRange);
    });
}

QueueItem songItem(const QString& id, const QString& cachedFile)
{
    QueueItem item;
    item.id = id;
    item.itemId = id;
    item.title = QStringLiteral("Song ") + id;
    if (!cachedFile.isEmpty())
        item.cachedFilePath = cachedFile;
    return item;
}

PlayQueue queueOf(const QList<QueueItem>& songs, int current, qint64 positionMs)
{
    return PlayQueue(songs, current, QStringLiteral("q"), PlayMode::all, {}, std::nullopt, positionMs);
}

LocalPlayer::Options silentPlayerOptions()
{
    LocalPlayer::Options options;
    options.engine = silentEngineOptions();
    return options;
}

} // namespace velorin::test
