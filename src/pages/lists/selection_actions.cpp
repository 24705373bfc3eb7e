/*
 * Runs the buttons of a list's selection bar. runSelectionAction maps a button key to its action;
 * each action stops with a hint when nothing is selected, reads the selection, leaves select mode
 * and then opens a panel or changes the playlist or favorites. Adding to and removing from a
 * playlist go through takeWholeSelection, which first loads the whole list when all is selected,
 * while the others work with what is selected at that moment. The list is watched through a
 * QPointer, as it can be destroyed during a wait.
 */
#include "pages/lists/selection_actions.h"

#include "base/app_events.h"
#include "base/event_bus.h"
#include "components/texts/app_texts.h"
#include "components/toast/toasts.h"
#include "model/app_localizations.h"
#include "pages/lists/playlist_song_removal.h"

#include <QPointer>

namespace velorin {

namespace {

// Shows the hint itself, so a caller only has to return on true.
bool nothingSelected(const SongListController& list)
{
    if (!list.selectedIndices().isEmpty())
        return false;
    showPlainToast(appLocalizations().pick(QStringLiteral("Please select"), QStringLiteral("请选择")));
    return true;
}

void leaveSelectMode(QPointer<SongListController> list)
{
    // The call toggles, so without the test of selectMode it would switch the mode on for a list
    // that had already left it.
    if (list && list->selectMode())
        list->toggleSelectMode(nullptr);
}

// The selected songs after the all-rows-loaded rule, select mode left; none (said) when nothing
// was selected or the whole list could not be read. The overlay is gone when this returns.
QCoro::Task<std::optional<QList<SongRow>>> takeWholeSelection(SongListController& list)
{
    if (nothingSelected(list))
        co_return std::nullopt;
    QPointer<SongListController> self(&list);
    std::optional<QList<SongRow>> songs;
    {
        LoadingGuard loading;
        // The second test keeps a list destroyed during loading from being read. When loading
        // answers false, songs stays empty, which leads to the error toast below.
        if (co_await list.loadWholeListWhenAllSelected() && self)
            songs = co_await list.selectedSongs();
    }
    if (!self)
        co_return std::nullopt;
    // The songs are read before this, so the result does not depend on what leaving select mode
    // does to the selection.
    leaveSelectMode(self);
    if (!songs)
        showErrorToast(AppTexts::operationFailed());
    co_return songs;
}

// The selected (loaded) songs go to a panel, select mode left; nothing when none was selected.
QCoro::Task<> handSelectionTo(SongListController& list, const std::function<void(QList<SongRow>)>& open)
{
    if (nothingSelected(list))
        co_return;
    QPointer<SongListController> self(&list);
    const QList<SongRow> songs = co_await list.selectedSongs();
    if (!self)
        co_return;
    leaveSelectMode(self);
    // A selection that yields no songs opens no panel, though select mode has been left by then.
    if (!songs.isEmpty() && open)
        open(songs);
}

QStringList itemIdsOf(const QList<SongRow>& songs)
{
    QStringList ids;
    ids.reserve(songs.size());
    for (const SongRow& song : songs)
        ids << song.id;
    return ids;
}

} // namespace

// The keys are the strings runSelectionAction compares, so a new button needs a branch there as
// well. An ordinary playlist gets five buttons; a smart playlist or another kind of list gets
// four, without remove.
QVariantList selectionBarButtons(const PageInfo& pageInfo)
{
    auto button = [](const char* key, const char* icon) {
        return QVariantMap{{QStringLiteral("key"), QString::fromLatin1(key)}, {QStringLiteral("icon"), QString::fromLatin1(icon)}};
    };
    QVariantList buttons{button("download", "file_download")};
    buttons << button("delete", "delete");
    buttons << button("add", "playlist_add");
    if (pageInfo.type == QLatin1String("song_list") && !pageInfo.isSmartPlaylist)
        buttons << button("remove", "remove_circle_outline");
    buttons << button("unfavorite", "heart_broken");
    return buttons;
}

QCoro::Task<> downloadSelectedSongs(SongListController& list, const ListActionEnvironment& env)
{
    if (nothingSelected(list))
        co_return;
    QPointer<SongListController> self(&list);
    // keys only: the panel's queue reads what it needs of each song where the rows are
    const QStringList keys = co_await list.selectedSongKeys();
    if (!self)
        co_return;
    leaveSelectMode(self);
    if (!keys.isEmpty() && env.openDownloadPanel)
        env.openDownloadPanel(keys);
}

// Nothing is deleted here: the songs are handed to the panel.
QCoro::Task<> deleteSelectedFiles(SongListController& list, const ListActionEnvironment& env)
{
    co_await handSelectionTo(list, env.openDeletePanel);
}

QCoro::Task<> addSelectedToPlaylist(SongListController& list, const ListActionEnvironment& env)
{
    const std::optional<QList<SongRow>> songs = co_await takeWholeSelection(list);
    // No songs at all means the selection could not be taken, which takeWholeSelection has dealt
    // with; an empty list opens nothing either.
    if (songs && !songs->isEmpty() && env.openAddToPlaylist)
        env.openAddToPlaylist(itemIdsOf(*songs));
}

QCoro::Task<> removeSelectedFromPlaylist(SongListController& list, const ListActionEnvironment& env)
{
    // Read before the first wait, because the list may be gone afterwards.
    const QString playlistId = list.pageInfo().id;
    const std::optional<QList<SongRow>> songs = co_await takeWholeSelection(list);
    // The question comes after select mode has been left, so declining it does not bring the
    // selection back.
    if (songs)
        co_await removeSongsFromPlaylist(playlistId, *songs, env);
}

QCoro::Task<> unfavoriteSelectedSongs(SongListController& list, const ListActionEnvironment& env)
{
    if (nothingSelected(list))
        co_return;
    QPointer<SongListController> self(&list);
    const QList<SongRow> selected = co_await list.selectedSongs();
    if (!self)
        co_return;
    leaveSelectMode(self);
    // Only starred songs count from here on: with five selected and two starred, the question and
    // the request cover those two. With none starred the action ends without a question.
    QList<SongRow> starred;
    for (const SongRow& song : selected)
        if (song.starred)
            starred << song;
    // Checked before the starred songs are counted, so an offline user is told so even when none
    // of the selection is starred.
    if (!env.networkUsable || !env.networkUsable()) {
        showPlainToast(AppTexts::offlineOperationRefused());
        co_return;
    }
    if (starred.isEmpty() || !env.confirm || !co_await env.confirm(removeFromFavoritesQuestion(starred)))
        co_return;
    {
        LoadingGuard loading;
        if (env.unstarSongs)
            co_await env.unstarSongs(itemIdsOf(starred));
    }
    // Fired after the loading guard's block has ended and only for a confirmed removal; the
    // earlier returns changed nothing that would need announcing.
    appEventBus().fire(SongListChangedEvent{});
}

// The key is taken by value, so the task does not depend on the caller's string while it waits. A
// key without a branch does nothing.
QCoro::Task<> runSelectionAction(SongListController& list, QString key, const ListActionEnvironment& env)
{
    if (key == QLatin1String("download"))
        co_await downloadSelectedSongs(list, env);
    else if (key == QLatin1String("delete"))
        co_await deleteSelectedFiles(list, env);
    else if (key == QLatin1String("add"))
        co_await addSelectedToPlaylist(list, env);
    else if (key == QLatin1String("remove"))
        co_await removeSelectedFromPlaylist(list, env);
    else if (key == QLatin1String("unfavorite"))
        co_await unfavoriteSelectedSongs(list, env);
}

} // namespace velorin
