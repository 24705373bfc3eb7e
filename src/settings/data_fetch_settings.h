#pragma once

#include "base/reply_limits.h"

#include <QDateTime>
#include <QJsonObject>

#include <optional>

namespace velorin {

// "data_fetch_settings": library synchronisation and daily suggestions.
struct DataFetchSettings {
    bool incrementalSync = true;
    QString suggestionListId;  // "yyyy-MM-dd" + " " + 9 random letters or digits
    int suggestionSize = 50;
    int fetchIntervalOfSongList = 1;
    int fetchIntervalOfSong = 1;
    int fetchIntervalOfAlbum = 1;
    int fetchIntervalOfArtist = 1;
    std::optional<QDateTime> lastFetchTimeOfFavorite;  // stored as milliseconds since the epoch
    // Limits of every request to a server's API (not of audio, which streams): the longest a
    // request may take as a whole, and the largest answer it may bring; 0 turns either off.
    // (The answer's limit was kept under "maxApiReplyMiB" while it was 64 MiB; every record saved
    // since holds that old default, so the key is no longer read.)
    int apiRequestTimeoutSeconds = 300;
    int apiReplyLimitMiB = kDefaultApiReplyLimitMiB;

    static DataFetchSettings fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

} // namespace velorin
