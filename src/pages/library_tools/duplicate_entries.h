#pragma once

#include "database/song_row.h"
#include "model/enums.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace velorin {

// One copy of a duplicated song on the detail page, with its reasons for being kept.
struct DuplicateEntry {
    QString rowKey;   // the song row's `_id`
    QString itemId;   // the server's item id
    QString title;
    QString album;
    qint64 playlistCount = 0;
    std::optional<QString> path;
    std::optional<QDateTime> createTime;
    QList<RateReason> reasons;   // in the order they were found

    int score() const;
};

// The entries of `rows` (read newest first) ranked by score, highest first; equal scores keep
// their reading order. `playlistCounts[i]` is the number of playlists holding `rows[i]`.
QList<DuplicateEntry> rankDuplicateEntries(const QList<SongRow>& rows, const QList<qint64>& playlistCounts);

} // namespace velorin
