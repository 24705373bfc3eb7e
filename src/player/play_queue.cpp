/*
 * Keeps a list of songs and, apart from it, the order they are played in. effectiveIndices holds
 * indices into items, and currentIndex is a place in that order, not in items, so a lookup takes
 * two steps. walk() does the search behind both the next and the previous song. The JSON form
 * holds the order and the position but no songs, so items must be filled separately after
 * fromJson.
 */
#include "player/play_queue.h"

#include <QJsonArray>

#include <stdexcept>

namespace velorin {

PlayQueue::PlayQueue(QList<QueueItem> songs, std::optional<int> current, QString queueId, PlayMode mode,
                     QList<int> order, std::optional<PageInfo> page, qint64 positionMs)
    : id(std::move(queueId))
    , items(std::move(songs))
    , effectiveIndices(std::move(order))
    , currentIndex(current)
    , position(positionMs)
    , playMode(mode)
    , pageInfo(std::move(page))
{
    // Without an order the songs play as listed: three songs give 0, 1, 2. A given order is taken
    // unchecked, which is why the lookups test their ranges.
    if (effectiveIndices.isEmpty()) {
        effectiveIndices.reserve(items.size());
        for (int i = 0; i < items.size(); ++i)
            effectiveIndices << i;
    }
}

// With the order 2, 0, 1 and currentIndex 0 the result is 2. Only the place is checked here; the
// result itself may lie outside items, so callers test it.
std::optional<int> PlayQueue::currentSongIndex() const
{
    if (!currentIndex || *currentIndex < 0 || *currentIndex >= effectiveIndices.size())
        return std::nullopt;
    return effectiveIndices[*currentIndex];
}

std::optional<QueueItem> PlayQueue::itemAt(int position) const
{
    if (position < 0 || position >= effectiveIndices.size())
        return std::nullopt;
    const int index = effectiveIndices[position];
    if (index < 0 || index >= items.size())
        return std::nullopt;
    return items[index];
}

std::optional<QueueItem> PlayQueue::currentItem() const
{
    if (items.isEmpty() || !currentIndex)
        return std::nullopt;
    return itemAt(*currentIndex);
}

void PlayQueue::replaceCurrentItem(const QueueItem& item)
{
    const auto index = currentSongIndex();
    if (index && *index >= 0 && *index < items.size())
        items[*index] = item;
}

// Entries that point outside items are left out, so the result can be shorter than the order.
QList<QueueItem> PlayQueue::orderedItems() const
{
    QList<QueueItem> out;
    out.reserve(effectiveIndices.size());
    for (const int e : effectiveIndices) {
        if (e >= 0 && e < items.size())
            out << items[e];
    }
    return out;
}

// Returns a place in the order; `step` is 1 or -1. With four songs, current place 3 and step 1,
// the walk ends without looping and wraps to 0 with it. If `offline` then refuses 0 and accepts 1,
// the result is 1.
std::optional<int> PlayQueue::walk(int step, bool loopMode, const OfflineAvailability& offline) const
{
    const int n = int(items.size());
    if (n == 0)
        return std::nullopt;
    if (!currentIndex)
        return 0;
    const int c = *currentIndex;
    if (playMode == PlayMode::one)
        return c;
    int i = c + step;
    // A sound queue meets c again within n steps; the bound only stops a broken one.
    for (int steps = 0; steps <= n + 1; ++steps, i += step) {
        if (i >= n || i < 0) {
            // walking back always wraps: the previous song of the first is the last
            if (step > 0 && !loopMode)
                return std::nullopt;
            if (effectiveIndices.size() == 1)
                return step > 0 ? 0 : n - 1;
            i = step > 0 ? 0 : n - 1;
        }
        // Back at the start: the current song is returned without asking `offline`.
        if (i == c)
            return c;
        if (!offline)
            return i;
        const auto item = itemAt(i);
        if (item && offline(*item))
            return i;
    }
    return std::nullopt;
}

std::optional<int> PlayQueue::nextIndex(bool loopMode, const OfflineAvailability& offline) const
{
    return walk(1, loopMode, offline);
}

std::optional<int> PlayQueue::previousIndex(const OfflineAvailability& offline) const
{
    // The loop argument has no effect here, since walk() looks at it only for a forward step.
    return walk(-1, true, offline);
}

std::optional<QueueItem> PlayQueue::nextItem(bool loopMode, const OfflineAvailability& offline) const
{
    const auto next = nextIndex(loopMode, offline);
    return next ? itemAt(*next) : std::nullopt;
}

QJsonObject PlayQueue::toJson() const
{
    QJsonArray order;
    for (const int e : effectiveIndices)
        order.append(e);
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("effectiveIndices"), order},
        {QStringLiteral("currentIndex"), currentIndex ? QJsonValue(*currentIndex) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("position"), position},
        {QStringLiteral("playMode"), enumIndex(playMode)},
        {QStringLiteral("pageInfo"),
         pageInfo ? QJsonValue(QJsonObject::fromVariantMap(pageInfo->toJson())) : QJsonValue(QJsonValue::Null)},
    };
}

// Only a missing id throws; a missing order or position becomes empty or 0.
PlayQueue PlayQueue::fromJson(const QJsonObject& json)
{
    const QJsonValue idValue = json.value(QStringLiteral("id"));
    if (!idValue.isString())
        throw std::invalid_argument("play queue without an id");
    PlayQueue queue;
    queue.id = idValue.toString();
    for (const QJsonValue v : json.value(QStringLiteral("effectiveIndices")).toArray())
        queue.effectiveIndices << v.toInt();
    const QJsonValue current = json.value(QStringLiteral("currentIndex"));
    // Tested first because toInt() would turn null into 0, which is the first place.
    if (current.isDouble())
        queue.currentIndex = current.toInt();
    queue.position = json.value(QStringLiteral("position")).toInteger();
    const QJsonValue mode = json.value(QStringLiteral("playMode"));
    // A missing mode is told apart from a stored 0, which is a mode of its own.
    queue.playMode = mode.isUndefined() || mode.isNull() ? PlayMode::shuffle : enumFromIndex<PlayMode>(mode.toInteger());
    queue.pageInfo = PageInfo::fromMap(json.value(QStringLiteral("pageInfo")).toObject().toVariantMap());
    return queue;
}

} // namespace velorin
