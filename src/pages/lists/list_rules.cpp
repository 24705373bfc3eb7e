/*
 * Decides from a list's kind and the current server which of searching, filtering and sorting the
 * list offers, and finds the stored sort and play mode for a kind. Kinds are plain strings
 * compared exactly, so a new kind has to be added to each table here that should know it. The
 * capability checks share a shape: no server means no, then kinds with a fixed answer, then a
 * general yes outside direct mode, and last the limits of the single server kinds. The server is
 * passed in as a small value, which currentListServer() makes.
 */
#include "pages/lists/list_rules.h"

#include "server/config/server_config.h"
#include "server/music_service.h"
#include "server/music_service_manager.h"

namespace velorin {

namespace {

bool isOneOf(const QString& kind, std::initializer_list<const char*> kinds)
{
    for (const char* k : kinds)
        if (kind == QLatin1String(k))
            return true;
    return false;
}

// The kinds whose rows the program filters and sorts itself, whatever the server.
bool isLocalKind(const QString& kind) { return isOneOf(kind, {"local_music", "suggest"}); }

} // namespace

bool canSearchList(const std::optional<ListServer>& server, const QString& kind)
{
    // Tested before the direct mode, so a playlist cannot be searched on any server.
    if (!server || kind == QLatin1String("song_list"))
        return false;
    if (!server->directMode)
        return true;
    const bool subsonicLike = server->kind == MusicServerType::subsonic || server->kind == MusicServerType::audioStation;
    if (subsonicLike && isOneOf(kind, {"starred_music", "album"}))
        return false;
    // Adds to the rule above: in direct mode Audio Station refuses all songs, starred songs and
    // albums, while Subsonic refuses only the last two.
    if (server->kind == MusicServerType::audioStation && kind == QLatin1String("all_music"))
        return false;
    return true;
}

bool canFilterList(const std::optional<ListServer>& server, const QString& kind)
{
    if (!server || isOneOf(kind, {"folder", "song_list"}))
        return false;
    if (!server->directMode)
        return true;
    switch (server->kind) {
    case MusicServerType::subsonic:
        // In direct mode only the lists the program filters itself can be filtered here.
        return isLocalKind(kind);
    case MusicServerType::audioStation:
        return kind != QLatin1String("starred_music");
    default:
        return true;
    }
}

bool canSortList(const std::optional<ListServer>& server, const QString& kind)
{
    if (!server || kind == QLatin1String("folder"))
        return false;
    // Stands before the direct mode test on purpose of order: for playlists the server kind alone
    // decides, in either mode.
    if (kind == QLatin1String("song_list"))
        return server->kind != MusicServerType::subsonic && server->kind != MusicServerType::audioStation
            && server->kind != MusicServerType::plex;
    if (!server->directMode)
        return true;
    return server->kind != MusicServerType::subsonic || isLocalKind(kind);
}

bool canFilterMultipleVersions(const std::optional<ListServer>& server, const QString& kind)
{
    if (!server)
        return false;
    // In direct mode the server kind plays no part; only these three list kinds qualify.
    return !server->directMode || isOneOf(kind, {"local_music", "suggest", "folder"});
}

bool canFilterDecade(const std::optional<ListServer>& server, const QString& kind)
{
    if (!server)
        return false;
    if (!server->directMode || isOneOf(kind, {"local_music", "suggest", "folder"}))
        return true;
    return server->kind == MusicServerType::jellyfin || server->kind == MusicServerType::emby;
}

bool canFilterFileType(const std::optional<ListServer>& server, const QString& kind)
{
    if (!server)
        return false;
    if (!server->directMode || isOneOf(kind, {"local_music", "suggest", "folder"}))
        return true;
    return server->kind == MusicServerType::subsonic || server->kind == MusicServerType::navidrome;
}

namespace {

// Returns a pointer into the settings passed in, so it is valid only as long as they are; null
// means the kind has no stored sort, as with "artist_song" or "genre".
SortType* sortFieldOf(SortTypeSettings& settings, const QString& kind)
{
    if (kind == QLatin1String("all_music"))
        return &settings.allSongSortType;
    if (kind == QLatin1String("local_music"))
        return &settings.localSongSortType;
    if (kind == QLatin1String("starred_music"))
        return &settings.starredSongSortType;
    if (kind == QLatin1String("suggest"))
        return &settings.suggestSongSortType;
    if (kind == QLatin1String("album"))
        return &settings.albumSongSortType;
    if (kind == QLatin1String("song_list"))
        return &settings.songListSongSortType;
    if (kind == QLatin1String("folder"))
        return &settings.folderSortType;
    return nullptr;
}

PlayMode* playModeFieldOf(PlayModeSettings& settings, const QString& kind)
{
    if (kind == QLatin1String("all_music"))
        return &settings.allSong;
    if (kind == QLatin1String("local_music"))
        return &settings.localSong;
    if (kind == QLatin1String("starred_music"))
        return &settings.starredSong;
    if (kind == QLatin1String("suggest"))
        return &settings.suggestSong;
    // Albums and playlists share one field, so storing a mode for one changes it for the other as
    // well.
    if (kind == QLatin1String("album") || kind == QLatin1String("song_list"))
        return &settings.albumSong;
    if (kind == QLatin1String("folder"))
        return &settings.folderSong;
    if (kind == QLatin1String("artist_song"))
        return &settings.artistSong;
    return nullptr;
}

} // namespace

std::optional<SortType> currentSortOfList(const SortTypeSettings& settings, const QString& kind)
{
    // The lookup needs settings it could write to, so it works on a copy; the value is read out
    // before the copy goes away.
    SortTypeSettings copy = settings;
    const SortType* field = sortFieldOf(copy, kind);
    return field ? std::optional<SortType>(*field) : std::nullopt;
}

bool storeSortOfList(SortTypeSettings& settings, const QString& kind, SortType sort)
{
    SortType* field = sortFieldOf(settings, kind);
    // An unknown kind leaves the settings untouched and returns false, so the caller can tell that
    // nothing needs saving.
    if (!field)
        return false;
    *field = sort;
    return true;
}

PlayMode playModeForList(const PlayModeSettings& settings, const QString& kind)
{
    PlayModeSettings copy = settings;
    const PlayMode* field = playModeFieldOf(copy, kind);
    // A kind without a field plays in mode all.
    return field ? *field : PlayMode::all;
}

bool storePlayModeOfList(PlayModeSettings& settings, const QString& kind, PlayMode mode)
{
    PlayMode* field = playModeFieldOf(settings, kind);
    if (!field)
        return false;
    *field = mode;
    return true;
}

QString listKeyOf(const QString& kind, const QString& id)
{
    // These kinds exist once, so the id is ignored. The others carry it: "album" with id "42"
    // gives "album=42", and an unlisted kind gives an empty key.
    if (isOneOf(kind, {"all_music", "local_music", "starred_music"}))
        return kind;
    if (isOneOf(kind, {"suggest", "album", "song_list", "folder", "artist_song", "genre"}))
        return kind + QLatin1Char('=') + id;
    return {};
}

bool canLocate(bool queueIsThisList, const std::optional<ListServer>& server)
{
    // A queue made from this list is enough even without a server.
    return queueIsThisList || (server && server->kind != MusicServerType::audioStation);
}

QString rowNumberText(qint64 row)
{
    return QString::number(row + 1);
}

bool needsMobileNetworkPrompt(const QString& kind, std::optional<ConnectivityType> connectivity,
                              bool allowMobileStream)
{
    // An unknown connectivity does not equal mobile, so it brings no prompt.
    return !allowMobileStream && connectivity == ConnectivityType::mobile && kind != QLatin1String("local_music");
}

std::optional<ListServer> currentListServer()
{
    const auto server = musicServiceManager().currentMusicServer();
    if (!server)
        return std::nullopt;
    // Copies the two values the rules need, so the result does not keep the service alive and does
    // not follow later changes.
    return ListServer{server->kind(), server->server().directMode};
}

} // namespace velorin
