#pragma once

#include "pages/lists/list_action_environment.h"
#include "pages/lists/song_list_controller.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantList>

namespace velorin {

// The buttons of a list's multi-select bar, left to right: { key, icon }. Removal from the
// playlist is offered on plain playlists only.
QVariantList selectionBarButtons(const PageInfo& pageInfo);

// The multi-select actions. Each one says "Please select" and changes nothing while no row is
// selected, and leaves select mode when it has run. The loading overlay that covers loading
// the whole list is closed before any panel or question opens.
QCoro::Task<> downloadSelectedSongs(SongListController& list, const ListActionEnvironment& env = listActionEnvironment());
QCoro::Task<> deleteSelectedFiles(SongListController& list, const ListActionEnvironment& env = listActionEnvironment());
QCoro::Task<> addSelectedToPlaylist(SongListController& list, const ListActionEnvironment& env = listActionEnvironment());
QCoro::Task<> removeSelectedFromPlaylist(SongListController& list,
                                         const ListActionEnvironment& env = listActionEnvironment());
QCoro::Task<> unfavoriteSelectedSongs(SongListController& list, const ListActionEnvironment& env = listActionEnvironment());

// Runs the action of a bar button by its key.
QCoro::Task<> runSelectionAction(SongListController& list, QString key,
                                 const ListActionEnvironment& env = listActionEnvironment());

} // namespace velorin
