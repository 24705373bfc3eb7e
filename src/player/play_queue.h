#pragma once

#include "model/enums.h"
#include "player/page_info.h"
#include "player/queue_item.h"

#include <QJsonObject>
#include <QList>

#include <functional>
#include <optional>

namespace velorin {

// Answers whether an item can play without the network (its local audio file exists).
using OfflineAvailability = std::function<bool(const QueueItem&)>;

// The queue: the songs a page handed over, the play order of the current mode, the current
// position and the saved playback position. Every position counts in the play order.
struct PlayQueue {
    QString id;
    QList<QueueItem> items;
    QList<int> effectiveIndices;        // position p plays items[effectiveIndices[p]]
    std::optional<int> currentIndex;
    qint64 position = 0;                // milliseconds
    PlayMode playMode = PlayMode::all;
    std::optional<PageInfo> pageInfo;

    PlayQueue() = default;
    // An empty play order becomes the identity over the songs.
    PlayQueue(QList<QueueItem> songs, std::optional<int> current, QString id, PlayMode mode, QList<int> order,
              std::optional<PageInfo> pageInfo = std::nullopt, qint64 positionMs = 0);

    std::optional<int> currentSongIndex() const;
    std::optional<QueueItem> currentItem() const;
    void replaceCurrentItem(const QueueItem& item);
    // Songs in play order; entries outside `items` are skipped.
    QList<QueueItem> orderedItems() const;

    // The position after the current one. `loopMode` is the play-mode setting of that name;
    // `offline` is given in offline mode and tells which items can still play.
    std::optional<int> nextIndex(bool loopMode, const OfflineAvailability& offline = {}) const;
    // The position before the current one; the first song's previous is the last whatever the loop setting.
    std::optional<int> previousIndex(const OfflineAvailability& offline = {}) const;
    std::optional<QueueItem> nextItem(bool loopMode, const OfflineAvailability& offline = {}) const;

    // The stored form (preference "last_playlist"): the songs are not part of it.
    QJsonObject toJson() const;
    // Reads the stored form: missing "effectiveIndices" is empty, "playMode" is shuffle, "pageInfo" is
    // that of an empty map; the songs start empty. Throws std::invalid_argument without a text "id".
    static PlayQueue fromJson(const QJsonObject& json);

private:
    std::optional<QueueItem> itemAt(int position) const;
    std::optional<int> walk(int step, bool loopMode, const OfflineAvailability& offline) const;
};

} // namespace velorin
