#include "pages/lists/keyed_song_pages.h"

#include "database/song_store.h"

#include <QRandomGenerator>

#include <algorithm>
#include <memory>

namespace velorin {

SongPageFetcher songPagesOfKeys(QStringList keys)
{
    auto shared = std::make_shared<const QStringList>(std::move(keys));
    return [shared](SongPageRequest request) -> QCoro::Task<std::optional<SongPage>> {
        const qsizetype total = shared->size();
        SongPage answer;
        answer.result.total = total;
        answer.result.page = request.page;
        answer.result.pageSize = request.pageSize;
        if (request.pageSize <= 0 && request.keysOnly && !request.random) {
            answer.songKeys = *shared;
            co_return answer;
        }
        QStringList order = *shared;
        if (request.random)
            std::shuffle(order.begin(), order.end(), *QRandomGenerator::global());
        const qsizetype first = request.pageSize > 0 ? qsizetype(std::max(0, request.page - 1)) * request.pageSize : 0;
        if (first >= total)
            co_return answer;
        const qsizetype n = request.pageSize > 0 ? std::min<qsizetype>(request.pageSize, total - first) : total;
        QList<SongRow> songs = co_await songsByKeys(order.mid(first, n));
        if (request.songsAsRead) {
            answer.songs = std::move(songs);
            co_return answer;
        }
        answer.result.items.reserve(songs.size());
        for (SongRow& song : songs)
            answer.result.items.append(SongListItem(std::move(song)));
        co_return answer;
    };
}

} // namespace velorin
