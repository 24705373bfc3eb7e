#pragma once

#include "database/song_row.h"
#include "model/enums.h"
#include "model/lyrics_info.h"
#include "model/pair.h"
#include "settings/custom_api_settings.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace velorin {

class HttpClient;
class MusicService;

struct LyricSearchOptions {
    std::optional<QString> title;    // default: the song's title
    std::optional<QString> artist;   // default: the song's artists joined with "/"
    int limit = 1;
    std::optional<DataSourceType> source;   // default: the order the settings choose
};

// What a lyric search reads of the program's state.
struct LyricSearchEnvironment {
    // The song's own server.
    std::function<std::shared_ptr<MusicService>(const SongRow&)> serverOf;
    std::function<bool()> networkUsable;
    std::function<CustomApiSettings()> settings;
    // The server's current record of the song, or the row unchanged.
    std::function<QCoro::Task<SongRow>(SongRow)> refreshSong;
    HttpClient* http = nullptr;   // none: the general client

    static LyricSearchEnvironment programDefaults();
};

using LyricSearchResult = Pair<DataSourceType, QList<LyricsInfo>>;

// Asks the server and the user's lyric API in the order the settings (or the caller) choose,
// falling back to the other when the first answers nothing usable. Server failures are raised.
QCoro::Task<LyricSearchResult> searchLyrics(SongRow song, LyricSearchOptions options = {},
                                            LyricSearchEnvironment env = LyricSearchEnvironment::programDefaults());

} // namespace velorin
