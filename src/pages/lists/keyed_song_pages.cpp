#include "pages/lists/keyed_song_pages.h"

#include "database/song_store.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <algorithm>
#include <memory>
#include <numeric>

namespace velorin {

namespace {

// The keys as one run of UTF-8 with each key's end: a search of a large library keeps tens of
// thousands of them for as long as its page lives, and a QString each costs about four times
// the text.
class PackedKeys {
public:
    explicit PackedKeys(const QStringList& keys)
    {
        m_ends.reserve(keys.size());
        for (const QString& key : keys) {
            m_text += key.toUtf8();
            m_ends.append(quint32(m_text.size()));
        }
        m_text.squeeze();
    }

    qsizetype size() const { return m_ends.size(); }
    QString at(qsizetype i) const
    {
        const quint32 begin = i > 0 ? m_ends[i - 1] : 0;
        return QString::fromUtf8(m_text.constData() + begin, qsizetype(m_ends[i] - begin));
    }
    QStringList all() const
    {
        QStringList keys;
        keys.reserve(size());
        for (qsizetype i = 0; i < size(); ++i)
            keys << at(i);
        return keys;
    }

private:
    QByteArray m_text;
    QList<quint32> m_ends;
};

} // namespace

SongPageFetcher songPagesOfKeys(QStringList keys)
{
    auto shared = std::make_shared<const PackedKeys>(keys);
    keys.clear();
    return [shared](SongPageRequest request) -> QCoro::Task<std::optional<SongPage>> {
        const qsizetype total = shared->size();
        SongPage answer;
        answer.result.total = total;
        answer.result.page = request.page;
        answer.result.pageSize = request.pageSize;
        if (request.pageSize <= 0 && request.keysOnly && !request.random) {
            answer.songKeys = shared->all();
            co_return answer;
        }
        // a shuffled read takes the keys in an order of its own; a plain one in list order
        QList<qsizetype> order;
        if (request.random) {
            order.resize(total);
            std::iota(order.begin(), order.end(), 0);
            std::shuffle(order.begin(), order.end(), *QRandomGenerator::global());
        }
        const qsizetype first = request.pageSize > 0 ? qsizetype(std::max(0, request.page - 1)) * request.pageSize : 0;
        if (first >= total)
            co_return answer;
        const qsizetype n = request.pageSize > 0 ? std::min<qsizetype>(request.pageSize, total - first) : total;
        QStringList pageKeys;
        pageKeys.reserve(n);
        for (qsizetype i = first; i < first + n; ++i)
            pageKeys << shared->at(order.isEmpty() ? i : order[i]);
        order.clear();
        QList<SongRow> songs = co_await songsByKeys(std::move(pageKeys));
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
