#pragma once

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

    static DataFetchSettings fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

} // namespace velorin
