/*
 * Drives a page that lists the copies of one song, ranked, each with a ready delete command and
 * actions such as playing or deleting. The song ids must be set before start(), which subscribes
 * to deletions and loads once; changing the ids later does not reload by itself. Loading reads the
 * rows and their playlist counts, ranks them into m_entries and emits entriesChanged, upon which
 * QML reads entryViews() again. Actions take an index into m_entries and reach the outside through
 * the functions in m_env, which may be left empty.
 */
#include "pages/library_tools/duplicate_detail_controller.h"

#include "app/media_session/media_session_bridge.h"
#include "app/router/app_router.h"
#include "base/app_events.h"
#include "base/logging.h"
#include "base/task.h"
#include "components/popup/popup_layer_controller.h"
#include "database/song_store.h"
#include "lyrics/date_time_format.h"
#include "model/app_localizations.h"
#include "pages/delete_local_files/delete_local_files_controller.h"
#include "pages/library_tools/delete_command.h"
#include "pages/library_tools/play_found_song.h"
#include "pages/now_playing/lyric_offset_adjuster.h"
#include "server/data/playlist_relations.h"
#include "server/music_service_manager.h"

#include <QPointer>

namespace velorin {

DuplicateDetailEnvironment DuplicateDetailEnvironment::programDefaults()
{
    DuplicateDetailEnvironment env;
    // The server is looked up on each call, so a switch of server is seen without building the
    // environment again.
    env.serverId = [] {
        const std::shared_ptr<MusicService> server = musicServiceManager().currentMusicServer();
        return server ? server->server().id() : QString();
    };
    env.serverKind = []() -> std::optional<MusicServerType> {
        const std::shared_ptr<MusicService> server = musicServiceManager().currentMusicServer();
        return server ? std::optional(server->kind()) : std::nullopt;
    };
    env.songsByItemIds = [](QStringList ids, QString serverId) { return velorin::songsByItemIds(std::move(ids), std::move(serverId)); };
    env.playlistCount = [](QString rowKey) { return velorin::countSongListsWithSong(std::move(rowKey)); };
    env.copy = copyToClipboard;
    env.play = [](QString rowKey) { return playFoundSong(std::move(rowKey)); };
    env.addToPlaylist = [](QString itemId) -> QCoro::Task<> {
        co_await showPopupLayer(PopupLayer::instance(), QStringLiteral("AddToPlaylistPanel"),
                                {{QStringLiteral("songs"), QStringList{itemId}}});
    };
    env.openDeletePanel = [](QString rowKey) -> QCoro::Task<> {
        const std::optional<SongRow> song = co_await songById(std::move(rowKey));
        // A row key that finds no song opens no panel.
        if (song)
            co_await openDeleteLocalFilesDialog({*song});
    };
    env.push = [](const QString& location) { AppRouter::instance().push(location); };
    env.bus = &appEventBus();
    return env;
}

DuplicateDetailEnvironment& duplicateDetailEnvironment()
{
    // Built on first use and shared. Each controller takes a copy, so a change made to this object
    // reaches only controllers created later.
    static DuplicateDetailEnvironment env = DuplicateDetailEnvironment::programDefaults();
    return env;
}

DuplicateDetailController::DuplicateDetailController(QObject* parent)
    : DuplicateDetailController(duplicateDetailEnvironment(), parent)
{
}

DuplicateDetailController::DuplicateDetailController(DuplicateDetailEnvironment env, QObject* parent)
    : QObject(parent), m_env(std::move(env))
{
}

QString DuplicateDetailController::title() { return appLocalizations().pick(QStringLiteral("Details"), QStringLiteral("详情")); }

QString DuplicateDetailController::reminder()
{
    return appLocalizations().pick(
        QStringLiteral("After deleting the song on the server, remember to manually synchronize the application data~"),
        QStringLiteral("在服务端删除歌曲后，记得手动同步应用数据哦～"));
}

void DuplicateDetailController::setSongIds(const QStringList& ids)
{
    if (ids == m_songIds)
        return;
    // The ids are only stored; the next loadDuplicateSongs() reads them.
    m_songIds = ids;
    emit songIdsChanged();
}

QString DuplicateDetailController::commandOf(const DuplicateEntry& entry)
{
    // An empty path counts as none. Line breaks are not checked here: entryViews() and
    // copyDeleteCommand() do that themselves.
    return entry.path && !entry.path->isEmpty() ? deleteCommandFor(*entry.path) : QString();
}

QVariantList DuplicateDetailController::entryViews() const
{
    // the differing parts are found among the commands a user can paste; a path with a line
    // break is shown as text and takes no part
    QStringList commands;
    QList<int> commandSlot;
    for (const DuplicateEntry& entry : m_entries) {
        const bool asText = entry.path && !pathFitsOneCommand(*entry.path);
        // Maps an entry to its place in commands, or to -1 for a path shown as text. If the second
        // of three paths holds a line break, the slots are 0, -1, 1.
        commandSlot << (asText ? -1 : int(commands.size()));
        if (!asText)
            commands << commandOf(entry);
    }
    const QList<QList<CommandPart>> parts = highlightDifferences(commands);
    const bool chinese = appLocalizations().isChinese();
    QVariantList out;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const DuplicateEntry& entry = m_entries[i];
        const bool hasPath = entry.path && !entry.path->isEmpty();
        QStringList reasons;
        for (RateReason reason : entry.reasons)
            reasons << enumLabel(reason, chinese, int(entry.playlistCount));
        QString command;
        int markStart = 0;
        int markLength = 0;
        if (commandSlot[i] >= 0 && hasPath) {
            for (const CommandPart& part : parts[commandSlot[i]]) {
                // A command has at most one differing part, so one start and one length describe
                // it. Common parts of 11 and 7 characters around a single differing one give
                // markStart 11 and markLength 1.
                if (part.differs) {
                    markStart = int(command.size());
                    markLength = int(part.text.size());
                }
                command += part.text;
            }
        }
        out << QVariantMap{
            {QStringLiteral("title"), joinTitleArtist(entry.title, entry.album)},
            {QStringLiteral("timeText"), entry.createTime ? formatDateTime(*entry.createTime) : QString()},
            {QStringLiteral("reasons"), reasons},
            {QStringLiteral("hasPath"), hasPath},
            {QStringLiteral("copyable"), hasPath && commandSlot[i] >= 0},
            {QStringLiteral("command"), command},
            {QStringLiteral("markStart"), markStart},
            {QStringLiteral("markLength"), markLength},
            {QStringLiteral("pathText"), hasPath && commandSlot[i] < 0 ? *entry.path : QString()},
            {QStringLiteral("copied"), m_copied.contains(entry.rowKey)},
        };
    }
    return out;
}

bool DuplicateDetailController::canDelete() const
{
    // Without a server, or without a function to ask for its kind, this stays empty and deleting
    // is off. The property shares entriesChanged, so bindings read it again only when that signal
    // comes.
    const std::optional<MusicServerType> kind = m_env.serverKind ? m_env.serverKind() : std::nullopt;
    return bool(m_env.openDeletePanel) && kind
        && (*kind == MusicServerType::jellyfin || *kind == MusicServerType::emby || *kind == MusicServerType::plex);
}

void DuplicateDetailController::start()
{
    // A second call must not subscribe again or start another load.
    if (m_started)
        return;
    m_started = true;
    if (m_env.bus)
        m_songsDeleted = m_env.bus->on<SongsDeletedEvent>(this, [this](const SongsDeletedEvent& event) {
            const QSet<QString> gone(event.songIds.cbegin(), event.songIds.cend());
            // The event's ids are compared with item ids, not row keys. The signal is sent only if
            // an entry really went.
            if (m_entries.removeIf([&gone](const DuplicateEntry& e) { return gone.contains(e.itemId); }) > 0)
                emit entriesChanged();
        });
    spawn(loadDuplicateSongs(), QStringLiteral("加载重复歌曲"));
}

QCoro::Task<> DuplicateDetailController::loadDuplicateSongs()
{
    if (m_songIds.isEmpty() || !m_env.songsByItemIds)
        co_return;
    QPointer<DuplicateDetailController> self(this);
    const QString serverId = m_env.serverId ? m_env.serverId() : QString();
    // The old entries go first, so the page shows none while the reads run and the actions refuse
    // an index from the old list.
    m_entries.clear();
    emit entriesChanged();
    const QList<SongRow> rows = co_await m_env.songsByItemIds(m_songIds, serverId);
    // Runs parallel to rows, because rankDuplicateEntries() matches the two by index. Without a
    // counting function each count is 0.
    QList<qint64> counts;
    for (const SongRow& row : rows) {
        qint64 count = 0;
        if (m_env.playlistCount)
            count = co_await m_env.playlistCount(row.rowKey);
        counts << count;
    }
    if (!self)
        co_return;
    m_entries = rankDuplicateEntries(rows, counts);
    emit entriesChanged();
}

void DuplicateDetailController::copyDeleteCommand(int index)
{
    if (index < 0 || index >= m_entries.size())
        return;
    const DuplicateEntry& entry = m_entries[index];
    // The same conditions that make an entry copyable in entryViews(), tested again because QML
    // can call this with any index.
    if (!entry.path || entry.path->isEmpty() || !pathFitsOneCommand(*entry.path))
        return;
    if (m_env.copy)
        m_env.copy(commandOf(entry));
    // Kept by row key rather than index, so the mark stays with its copy when a load or a deletion
    // moves the entries.
    m_copied.insert(entry.rowKey);
    emit entriesChanged();
}

void DuplicateDetailController::playDuplicateSong(int index)
{
    if (index < 0 || index >= m_entries.size() || !m_env.play)
        return;
    // Playing and deleting take the row key, while the playlist sheet and the info page take the
    // item id; the two must not be swapped.
    spawn(m_env.play(m_entries[index].rowKey), QStringLiteral("播放重复歌曲"));
}

void DuplicateDetailController::addDuplicateSongToPlaylist(int index)
{
    if (index < 0 || index >= m_entries.size() || !m_env.addToPlaylist)
        return;
    // The lambda captures nothing: its arguments are copied into the coroutine and live until it
    // ends, whereas captures would go with the temporary lambda. The QPointer tells whether the
    // controller outlived the sheet.
    spawn([](QPointer<DuplicateDetailController> self, auto add, QString itemId) -> QCoro::Task<> {
        co_await add(itemId);
        // the playlist count and its reason follow the sheet
        if (self)
            co_await self->loadDuplicateSongs();
    }(this, m_env.addToPlaylist, m_entries[index].itemId), QStringLiteral("添加重复歌曲到歌单"));
}

void DuplicateDetailController::deleteDuplicateSong(int index)
{
    // canDelete() also requires openDeletePanel to be set, so the call below cannot meet an empty
    // function.
    if (index < 0 || index >= m_entries.size() || !canDelete())
        return;
    const QString rowKey = m_entries[index].rowKey;
    logDebug(QStringLiteral("songId: ") + rowKey);
    // Nothing is removed from m_entries here; the entry goes when a SongsDeletedEvent names its
    // item id.
    spawn(m_env.openDeletePanel(rowKey), QStringLiteral("删除重复歌曲"));
}

void DuplicateDetailController::openDuplicateSongInfo(int index)
{
    if (index < 0 || index >= m_entries.size() || !m_env.push)
        return;
    m_env.push(AppRouter::locationOf(QStringLiteral("/song_info"), {{QStringLiteral("id"), m_entries[index].itemId}}));
}

} // namespace velorin
