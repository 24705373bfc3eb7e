#pragma once

#include "base/event_bus.h"
#include "model/enums.h"
#include "pages/lists/song_list_source.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velorin {

// The model behind every playable song list: the paged rows, the list's page info and play
// mode, the loading flag and the multi-selection. It keeps its rows current by following
// changed songs and changed lists, and leaves select mode on any navigation.
class SongListController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its page")
    Q_PROPERTY(SongListSource* source READ source CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool selectMode READ selectMode NOTIFY selectionChanged)
    Q_PROPERTY(QList<int> selectedIndices READ selectedIndices NOTIFY selectionChanged)
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY selectionChanged)
    Q_PROPERTY(QString sourceKey READ sourceKey CONSTANT)
public:
    SongListController(PageInfo pageInfo, PlayMode playMode = PlayMode::all,
                       std::optional<QList<SongListItem>> initialRows = std::nullopt,
                       SongPageFetcher fetcher = fetchSongListPage, EventBus& bus = appEventBus(),
                       QObject* parent = nullptr, int firstLoadDelayMs = 200);
    ~SongListController() override;

    SongListSource* source() const { return m_source; }
    const PageInfo& pageInfo() const { return m_pageInfo; }
    PlayMode playMode = PlayMode::all;

    bool isLoading() const { return m_isLoading; }
    bool selectMode() const { return m_selectMode; }
    QList<int> selectedIndices() const { return m_selectedIndices; }
    bool allSelected() const;
    // The queue id of this list: the kind, or kind "=" id when the id is not empty.
    QString sourceKey() const { return m_pageInfo.queueId(); }

    // Flips select mode; entering puts `bar` into the app-wide selection slot, leaving empties
    // the slot and the selection.
    Q_INVOKABLE void toggleSelectMode(QObject* bar = nullptr);
    Q_INVOKABLE void toggleSelected(int index);
    Q_INVOKABLE void toggleSelectAll();
    // The bar that select mode shows when a click or a key (not the bar's own button) enters it.
    Q_INVOKABLE void setSelectionBar(QObject* bar) { m_bar = bar; }
    // A click on a row with the keyboard modifiers held (Qt::KeyboardModifiers): in select mode
    // a plain or Ctrl click toggles the row and Shift selects the range from the last clicked
    // row; outside it Ctrl or Shift enters select mode first. Answers whether the click was a
    // selection (false: a plain click outside select mode, which plays).
    Q_INVOKABLE bool selectRow(int index, int modifiers = 0);
    // Ctrl+A: every row, entering select mode when needed.
    Q_INVOKABLE void selectAllRows();
    // The selected song rows in selection order; rows dropped from memory are read again.
    QCoro::Task<QList<SongRow>> selectedSongs();
    // The row keys of the selected songs in selection order. With every row of a long list
    // selected only the list's keys are read, never its rows.
    QCoro::Task<QStringList> selectedSongKeys();
    // With every row selected while the list has rows not loaded yet, loads the whole list in
    // one page and selects all of it. Answers false when that load failed.
    QCoro::Task<bool> loadWholeListWhenAllSelected();
    // The held rows that are songs.
    QList<SongRow> songsOf() const { return m_source->heldSongs(); }
    // The list is gone from its server (its playlist was deleted): a change of the lists
    // elsewhere no longer makes it ask the server for itself.
    void stopReloading() { m_listChanged.cancel(); }

signals:
    void isLoadingChanged();
    void selectionChanged();

private:
    void onStatus(LoadingState state);
    void setSelection(QList<int> indices);
    // The selection is every row, in row order.
    bool everyRowInOrder() const;
    // The whole-list load's keys are the list's rows.
    bool holdsWholeListKeys() const;
    void forgetWholeList();

    PageInfo m_pageInfo;
    SongListSource* m_source = nullptr;
    bool m_isLoading = false;
    bool m_selectMode = false;
    QList<int> m_selectedIndices;
    // The songs of the last whole-list load, while they are the list's rows: the selected
    // songs are taken from them (every row: the list as it is, not copied or read again).
    std::optional<QList<SongRow>> m_wholeList;
    // The row keys of the last whole-list load, in list order, where the loader gave keys only.
    std::optional<QStringList> m_wholeListKeys;
    int m_anchor = -1;
    QPointer<QObject> m_bar;
    QTimer m_loadingNotify;
    Subscription m_songChanged;
    Subscription m_routeChanged;
    Subscription m_listChanged;
};

} // namespace velorin
