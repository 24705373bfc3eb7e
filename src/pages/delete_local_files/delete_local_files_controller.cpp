/*
 * Removes the local files of a list of songs and, when chosen and offered, the songs on the
 * current server. confirm() checks the network where it matters and starts deleteDownloadedSong(),
 * which copies its inputs, closes the dialog, removes files, clears their paths in the database
 * and only then asks the server. Database rows are deleted only once the server has reported
 * success. The dialog, player and toasts are reached through the environment's functions, so these
 * can be replaced.
 */
#include "pages/delete_local_files/delete_local_files_controller.h"

#include "base/app_events.h"
#include "base/event_bus.h"
#include "base/logging.h"
#include "base/network_state.h"
#include "base/task.h"
#include "components/popup/popup_layer_controller.h"
#include "components/texts/app_texts.h"
#include "components/toast/toasts.h"
#include "database/cached_file_path.h"
#include "database/local_song_store.h"
#include "database/row_deletes.h"
#include "model/app_localizations.h"
#include "pages/common/song_row_variants.h"
#include "player/downloads/local_file_removal.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"
#include "server/music_service.h"
#include "server/music_service_manager.h"

#include <QFileInfo>
#include <QPointer>
#include <QSet>

namespace velorin {

namespace {

QString pick(const char* en, const char* zh)
{
    return appLocalizations().pick(QString::fromUtf8(en), QString::fromUtf8(zh));
}

} // namespace

bool deletesOnServer(MusicServerType kind)
{
    return kind == MusicServerType::jellyfin || kind == MusicServerType::emby || kind == MusicServerType::plex;
}

DeleteLocalFilesEnvironment DeleteLocalFilesEnvironment::programDefaults()
{
    DeleteLocalFilesEnvironment env;
    env.server = [] { return musicServiceManager().currentMusicServer(); };
    env.networkUsable = [] { return isNetworkUsable(); };
    // Both a missing queue and a queue without a current item give nullopt, so no song counts as
    // playing.
    env.playingSongKey = []() -> std::optional<QString> {
        const QueueControl* queue = PlayerService::instance().queueController();
        const std::optional<QueueItem> item = queue ? queue->currentItem() : std::nullopt;
        return item ? std::optional(item->id) : std::nullopt;
    };
    // Does nothing when the player's queue controller is null or of another type, as qobject_cast
    // then gives null.
    env.reloadPlayingSong = [] {
        if (auto* queue = qobject_cast<PlayQueueController*>(PlayerService::instance().queueController()))
            spawn(queue->playCurrent(), QStringLiteral("重新加载当前歌曲"));
    };
    env.ownFolders = [] { return ownAudioFolders(); };
    env.close = [] { PopupLayer::instance().hide(); };
    env.showLoading = [] { velorin::showLoading(); };
    env.hideLoading = [] { velorin::hideLoading(); };
    env.showSuccess = [](const QString& text) { showSuccessToast(text); };
    env.showError = [](const QString& text) { showErrorToast(text); };
    env.showPlain = [](const QString& text) { showPlainToast(text); };
    return env;
}

DeleteLocalFilesController::DeleteLocalFilesController(QObject* parent)
    : DeleteLocalFilesController({}, DeleteLocalFilesEnvironment::programDefaults(), parent)
{
}

DeleteLocalFilesController::DeleteLocalFilesController(QList<SongRow> songs, DeleteLocalFilesEnvironment environment,
                                                       QObject* parent)
    : QObject(parent), m_songs(std::move(songs)), m_env(std::move(environment))
{
}

QVariantList DeleteLocalFilesController::songsVariant() const { return songRowsToVariant(m_songs); }

void DeleteLocalFilesController::setSongsVariant(const QVariantList& songs)
{
    m_songs = songRowsFromVariant(songs);
    emit songsChanged();
}

QString DeleteLocalFilesController::title() { return AppTexts::tips(); }

QString DeleteLocalFilesController::question() const
{
    // A single song is named by its title; otherwise the count fills %1, so three songs read
    // "delete 3 local files".
    if (m_songs.size() == 1)
        return appLocalizations().pick(QStringLiteral("Are you sure you want to delete the local file: %1?"),
                                       QStringLiteral("确定要删除本地文件: %1？"))
            .arg(m_songs.first().title);
    return appLocalizations().pick(QStringLiteral("Are you sure you want to delete %1 local files?"),
                                   QStringLiteral("确定要删除 %1 个本地文件？"))
        .arg(m_songs.size());
}

QString DeleteLocalFilesController::confirmText() { return AppTexts::confirm(); }
QString DeleteLocalFilesController::serverOptionText() { return pick("Also delete from server", "同时从服务器删除"); }

bool DeleteLocalFilesController::serverOptionShown() const
{
    // An unset server function counts as no current server, which hides the option.
    const std::shared_ptr<MusicService> server = m_env.server ? m_env.server() : nullptr;
    return server && deletesOnServer(server->kind());
}

void DeleteLocalFilesController::toggleDeleteOnServer()
{
    // Ignores the toggle while the option is hidden, so the flag cannot be turned on without a
    // suitable server.
    if (!serverOptionShown())
        return;
    m_deleteOnServer = !m_deleteOnServer;
    emit deleteOnServerChanged();
}

void DeleteLocalFilesController::confirm()
{
    // Only a server deletion needs the network, so a purely local one goes ahead offline. Refusing
    // returns before close() is reached, which leaves the dialog open.
    if (m_deleteOnServer && m_env.networkUsable && !m_env.networkUsable()) {
        m_env.showPlain(AppTexts::offlineOperationRefused());
        return;
    }
    // The pointer is passed as a parameter because a coroutine copies its parameters into its
    // frame, while captures would go with the temporary lambda.
    spawn([](QPointer<DeleteLocalFilesController> self) -> QCoro::Task<> {
        if (self)
            co_await self->deleteDownloadedSong();
    }(this), QStringLiteral("删除本地文件"));
}

QCoro::Task<bool> DeleteLocalFilesController::deleteDownloadedSong()
{
    // The dialog goes with the popup layer: everything it holds is taken first.
    const DeleteLocalFilesEnvironment env = m_env;
    const QList<SongRow> songs = m_songs;
    // Checks the option again, since the current server may have changed after the box was ticked.
    const bool alsoOnServer = m_deleteOnServer && serverOptionShown();
    env.close();
    env.showLoading();
    const QStringList folders = env.ownFolders ? env.ownFolders() : QStringList{};

    // Songs listed from the cache folder carry their file; the others are found by their row.
    QStringList keys;
    // Row keys of songs that carry a path, and the absolute paths handed over for removal; both
    // are compared with the database rows below.
    QSet<QString> carried;
    QSet<QString> removedCarried;
    for (const SongRow& song : songs) {
        keys.append(song.rowKey);
        if (song.cacheFilePath && !song.cacheFilePath->isEmpty()) {
            carried.insert(song.rowKey);
            removeOwnedFile(*song.cacheFilePath, folders);
            removedCarried.insert(QFileInfo(*song.cacheFilePath).absoluteFilePath());
        }
    }
    bool ok = true;
    try {
        const std::optional<QString> playing = env.playingSongKey ? env.playingSongKey() : std::nullopt;
        bool playingLostFile = false;
        QList<LocalSongRow> changed;
        for (LocalSongRow row : co_await localSongsByIds(keys)) {
            if (!row.cachedFilePath || row.cachedFilePath->isEmpty())
                continue;
            const QString path = resolveCachedFilePath(*row.cachedFilePath);
            // Example: a song carries /c/a.mp3. If its row also resolves to /c/a.mp3, the path is
            // cleared; if the row names /d/a.mp3, that file and its path are left alone.
            if (carried.contains(row.id)) {
                // its carried file is gone: the row must not keep pointing at it
                if (!removedCarried.contains(QFileInfo(path).absoluteFilePath()))
                    continue;
            } else {
                removeOwnedFile(path, folders);
            }
            // The playing song is reloaded only when its own row loses its path here, not when
            // other songs do.
            row.cachedFilePath.reset();
            changed.append(row);
            if (playing && *playing == row.id)
                playingLostFile = true;
        }
        if (!changed.isEmpty())
            co_await saveLocalSongs(changed);
        // Comes after the save, so a reload finds the stored row already without its path.
        if (playingLostFile && env.reloadPlayingSong)
            env.reloadPlayingSong();

        const std::shared_ptr<MusicService> server = alsoOnServer && env.server ? env.server() : nullptr;
        if (server) {
            // The server is asked by song.id, while the local tables below are keyed by rowKey.
            QStringList itemIds;
            for (const SongRow& song : songs)
                itemIds.append(song.id);
            // Stays false when deleteItems() throws, so an exception and a refusal take the same
            // failure path.
            bool deleted = false;
            try {
                deleted = co_await server->deleteItems(itemIds);
            } catch (const std::exception& e) {
                logError(QStringLiteral("删除歌曲失败 ") + QString::fromUtf8(e.what()));
            } catch (...) {
                logError(QStringLiteral("删除歌曲失败 "));
            }
            if (!deleted) {
                // By now local files may be gone and cleared paths are saved, so the lists are
                // told to refresh even though the server part failed. The database rows stay.
                env.hideLoading();
                env.showError(appLocalizations().deleteFailed());
                appEventBus().fire(SongListChangedEvent{});
                co_return false;
            }
            co_await deleteSongsByIds(keys);
            co_await deleteLocalSongs(keys);
            co_await deleteSongListRelationsBySongIds(keys);
            appEventBus().fire(SongsDeletedEvent{itemIds});
        }
    } catch (const std::exception& e) {
        logError(QStringLiteral("删除本地文件失败 ") + QString::fromUtf8(e.what()));
        // Standard exceptions from the database calls end here, so the code below still hides the
        // loading sign and reports the failure.
        ok = false;
    }
    appEventBus().fire(SongListChangedEvent{});
    env.hideLoading();
    if (ok)
        env.showSuccess(appLocalizations().deleteSuccess());
    else
        env.showError(appLocalizations().deleteFailed());
    co_return ok;
}

QCoro::Task<> openDeleteLocalFilesDialog(QList<SongRow> songs)
{
    // With no songs there is nothing to ask about, so no dialog opens.
    if (songs.isEmpty())
        co_return;
    // the dialog makes its controller, which lives as long as the dialog
    co_await showPopupLayer(PopupLayer::instance(), QStringLiteral("DeleteLocalFilesDialog"),
                            {{QStringLiteral("songs"), songRowsToVariant(songs)}}, true);
}

void showDeleteLocalFilesDialog(QList<SongRow> songs)
{
    spawn(openDeleteLocalFilesDialog(std::move(songs)), QStringLiteral("打开删除本地文件"));
}

} // namespace velorin
