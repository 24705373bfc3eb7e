/*
 * Reads and writes the synchronisation settings as JSON, filling in defaults for missing keys.
 * fromJson also keeps the request limits and the last fetch time within range, by clamping the
 * former and rejecting the latter.
 */
#include "settings/data_fetch_settings.h"

#include "settings/settings_fields.h"

#include <algorithm>

namespace velorin {

DataFetchSettings DataFetchSettings::fromJson(const QJsonObject& j)
{
    using namespace jsonfield;
    DataFetchSettings s;
    s.incrementalSync = boolean(j, "incrementalSync", true);
    s.suggestionListId = text(j, "suggestionListId");
    s.suggestionSize = int(integer(j, "suggestionSize", 50));
    s.fetchIntervalOfSongList = int(integer(j, "fetchIntervalOfSongList", 1));
    s.fetchIntervalOfSong = int(integer(j, "fetchIntervalOfSong", 1));
    s.fetchIntervalOfAlbum = int(integer(j, "fetchIntervalOfAlbum", 1));
    s.fetchIntervalOfArtist = int(integer(j, "fetchIntervalOfArtist", 1));
    // Clamped as 64-bit before the cast, so a huge number ends at 86400 instead of being cut to an
    // arbitrary int. A negative one becomes 0, which turns the limit off.
    s.apiRequestTimeoutSeconds = int(std::clamp<qint64>(integer(j, "apiRequestTimeoutSeconds", 300), 0, 86400));
    s.apiReplyLimitMiB = int(std::clamp<qint64>(integer(j, "apiReplyLimitMiB", kDefaultApiReplyLimitMiB), 0, 1 << 20));
    if (const auto ms = optionalInteger(j, "lastFetchTimeOfFavorite")) {
        constexpr qint64 limit = 8640000000000000;
        // The bounds themselves are accepted. Anything beyond them fails the whole read, so the
        // caller gets no half-filled record.
        if (*ms > limit || *ms < -limit)
            throw ReadError(QStringLiteral("\"lastFetchTimeOfFavorite\": time out of range"));
        s.lastFetchTimeOfFavorite = QDateTime::fromMSecsSinceEpoch(*ms).toLocalTime();
    }
    return s;
}

QJsonObject DataFetchSettings::toJson() const
{
    // A fetch time that was never set is written as null, so its key is present either way.
    return {
        {"incrementalSync", incrementalSync},
        {"suggestionListId", suggestionListId},
        {"suggestionSize", suggestionSize},
        {"fetchIntervalOfSongList", fetchIntervalOfSongList},
        {"fetchIntervalOfSong", fetchIntervalOfSong},
        {"fetchIntervalOfAlbum", fetchIntervalOfAlbum},
        {"fetchIntervalOfArtist", fetchIntervalOfArtist},
        {"apiRequestTimeoutSeconds", apiRequestTimeoutSeconds},
        {"apiReplyLimitMiB", apiReplyLimitMiB},
        {"lastFetchTimeOfFavorite",
         lastFetchTimeOfFavorite ? jsonfield::timeValue(*lastFetchTimeOfFavorite) : QJsonValue()},
    };
}

} // namespace velorin
