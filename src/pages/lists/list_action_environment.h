#pragma once

#include "database/song_row.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace velorin {

class MusicService;

// What the list menu and the multi-select actions read and call; the program's own unless a
// test gives its own.
struct ListActionEnvironment {
    std::function<std::shared_ptr<MusicService>()> server;
    std::function<bool()> networkUsable;
    // A modal yes/no question in the danger colour; true when confirmed.
    std::function<QCoro::Task<bool>(QString message)> confirm;
    // The download settings panel for the songs of these row keys.
    std::function<void(QStringList songKeys)> openDownloadPanel;
    // The local-files deletion dialog, modal.
    std::function<void(QList<SongRow> songs)> openDeletePanel;
    // The "Add to" sheet for server item ids.
    std::function<void(QStringList itemIds)> openAddToPlaylist;
    std::function<QCoro::Task<bool>(QStringList itemIds)> unstarSongs;
    std::function<QCoro::Task<>()> reloadPlaylists;
    std::function<void()> leavePage;

    static ListActionEnvironment programDefaults();
};
ListActionEnvironment& listActionEnvironment();

} // namespace velorin
