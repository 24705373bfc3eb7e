/*
 * Adds a long list of songs to a playlist in several calls, sent in order and one at a time. Songs
 * from calls taken before a refusal stay added.
 */
#include "app/playlist_files/playlist_additions.h"

#include "server/music_service.h"

#include <QUrl>

namespace velorin {

QList<QStringList> playlistAdditionCalls(const QStringList& ids)
{
    QList<QStringList> calls;
    QStringList call;
    qsizetype text = 0;
    for (const QString& id : ids) {
        const qsizetype length = QUrl::toPercentEncoding(id).size() + 1;
        // Ids of 36 plain characters count 37 each: 162 of them make 5994, and the next would
        // reach 6031, so it opens a new call.
        if (!call.isEmpty() && (call.size() == kMaxSongsPerCall || text + length > kMaxIdTextPerCall)) {
            calls.append(call);
            call.clear();
            text = 0;
        }
        call.append(id);
        text += length;
    }
    if (!call.isEmpty())
        calls.append(call);
    return calls;
}

QCoro::Task<bool> addSongsInCalls(std::shared_ptr<MusicService> server, QString playlistId, QStringList ids,
                                  std::function<void(qsizetype)> added)
{
    QList<QStringList> calls = playlistAdditionCalls(ids);
    qsizetype taken = 0;
    for (QStringList& call : calls) {
        // Taken before the call is moved into the update, after which its size can no longer be
        // relied on.
        const qsizetype size = call.size();
        if (!co_await server->updatePlaylist(playlistId, PlaylistUpdate{std::nullopt, std::move(call), {}}))
            co_return false;
        taken += size;
        if (added)
            added(taken);
    }
    co_return true;
}

} // namespace velorin
