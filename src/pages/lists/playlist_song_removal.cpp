/*
 * Words the questions asked before songs leave a playlist or the favorites, and carries out the
 * playlist removal. removeSongsFromPlaylist asks first, looks up the removal ids in the stored
 * playlist, has the server remove the songs and only then deletes the stored entries. Audio
 * Station takes a detour through rewriteAudioStationRange, which replaces a whole range of
 * entries. The order matters, because the ids come from the very entries that are deleted at the
 * end.
 */
#include "pages/lists/playlist_song_removal.h"

#include "base/app_events.h"
#include "base/event_bus.h"
#include "base/exception_text.h"
#include "base/logging.h"
#include "components/texts/app_texts.h"
#include "components/toast/toasts.h"
#include "database/row_values.h"
#include "model/app_localizations.h"
#include "server/data/data_support.h"
#include "server/data/playlist_relations.h"
#include "server/music_service.h"

#include <algorithm>

namespace velorin {

QString songNamesText(const QList<SongRow>& songs)
{
    // first() needs a non-empty list, so an empty one is answered before it.
    if (songs.isEmpty())
        return {};
    const QString first = songs.first().title;
    if (songs.size() == 1)
        return first;
    const QString n = QString::number(songs.size());
    return appLocalizations().pick(first + QStringLiteral(" and ") + n + QStringLiteral(" more songs"),
                                   first + QStringLiteral("等 ") + n + QStringLiteral(" 首歌曲"));
}

QString removeFromPlaylistQuestion(const QList<SongRow>& songs)
{
    const QString names = songNamesText(songs);
    return appLocalizations().pick(QStringLiteral("Are you sure you want to remove ") + names + QStringLiteral(" from the playlist?"),
                                   QStringLiteral("确定要从歌单中移除 ") + names + QStringLiteral("吗？"));
}

QString removeFromFavoritesQuestion(const QList<SongRow>& songs)
{
    const QString names = songNamesText(songs);
    return appLocalizations().pick(QStringLiteral("Are you sure you want to remove ") + names + QStringLiteral(" from favorites?"),
                                   QStringLiteral("确定要从收藏中移除 ") + names + QStringLiteral("吗？"));
}

namespace {

// Audio Station removes by position: the range from the first to the last removed entry goes,
// and the entries of that range that stay are added back in their place.
QCoro::Task<bool> rewriteAudioStationRange(MusicService& server, QString playlistId, QString playlistKey,
                                           QStringList removeIds, QString rowKeyPrefix)
{
    // Ids that are not whole numbers are passed over. With none left there is no range to replace,
    // and the false makes the caller report a failed operation.
    QList<qint64> numbers;
    for (const QString& id : removeIds) {
        bool ok = false;
        const qint64 n = id.toLongLong(&ok);
        if (ok)
            numbers << n;
    }
    if (numbers.isEmpty())
        co_return false;
    // low and high are iterators into numbers, so that list must stay unchanged until the update
    // has been built.
    const auto [low, high] = std::minmax_element(numbers.begin(), numbers.end());
    const QList<SongListRelationRow> range = co_await relationsInRemoveIdRange(playlistKey, *low, *high);
    QStringList kept;
    // Removing 3 and 6 from a range holding 3, 4, 5 and 6 keeps the songs of 4 and 5, in that
    // order, and sends "3" and "4": the lowest number and the count of entries in the range.
    for (const SongListRelationRow& entry : range) {
        if (removeIds.contains(entry.removeId))
            continue;
        // Stored song ids can carry the row key prefix of the server; it is cut off, so the update
        // gets the bare id.
        kept << (entry.songId.startsWith(rowKeyPrefix) ? entry.songId.mid(rowKeyPrefix.size()) : entry.songId);
    }
    co_return co_await server.updatePlaylist(
        playlistId, PlaylistUpdate{std::nullopt, kept, {QString::number(*low), QString::number(range.size())}});
}

} // namespace

QCoro::Task<bool> removeSongsFromPlaylist(QString playlistId, QList<SongRow> songs, const ListActionEnvironment& env)
{
    // The shared pointer keeps this server alive through the waits below, even if the environment
    // comes to name another one meanwhile.
    const std::shared_ptr<MusicService> server = env.server ? env.server() : nullptr;
    if (!server || !env.networkUsable || !env.networkUsable()) {
        showPlainToast(AppTexts::offlineOperationRefused());
        co_return false;
    }
    if (songs.isEmpty() || !env.confirm)
        co_return false;
    // env is held by reference and last used here, so the caller must keep it alive until the
    // question is answered.
    if (!co_await env.confirm(removeFromPlaylistQuestion(songs)))
        co_return false;

    const ServerScope scope = scopeOf(*server);
    const QString playlistKey = playlistKeyOf(scope, playlistId);
    QStringList songKeys;
    for (const SongRow& song : songs)
        songKeys << song.rowKey;

    // An exception counts like a refusal by the server: done stays false and the stored playlist
    // is left alone. The block ends the loading guard before a toast or the event follows.
    bool done = false;
    {
        LoadingGuard loading;
        try {
            const QStringList removeIds = co_await removeIdsOfSongs(playlistKey, songKeys);
            if (scope.kind == MusicServerType::audioStation) {
                done = co_await rewriteAudioStationRange(*server, playlistId, playlistKey, removeIds,
                                                         rowKeyOf(scope.serverType, scope.serverId, scope.sectionId, {}));
            } else {
                done = co_await server->updatePlaylist(playlistId, PlaylistUpdate{std::nullopt, {}, removeIds});
            }
        } catch (...) {
            logError(QStringLiteral("Remove songs from playlist failed: ") + exceptionText(std::current_exception()));
            done = false;
        }
    }
    if (done) {
        // The server has already removed the songs, so a failure here is only logged and the
        // answer stays true.
        try {
            co_await removeSongsFromSongList(playlistKey, songKeys);
        } catch (...) {
            logError(QStringLiteral("Remove songs from playlist failed: ") + exceptionText(std::current_exception()));
        }
    } else {
        showErrorToast(AppTexts::operationFailed());
    }
    appEventBus().fire(SongListChangedEvent{});
    co_return done;
}

} // namespace velorin
