/*
 * Keeps the selection of a song list as row indices in the order they were picked and turns it
 * into songs or row keys on demand. A selection change ends in selectionChanged, which passes it
 * on to the source so the rows redraw. Songs come from a remembered whole-list load when one
 * matches the list's length, otherwise from the source's held rows and fresh reads. Indices mean
 * nothing once the rows are replaced, so a model reset drops the selection and the remembered
 * load. Coroutines that use members after a wait check a QPointer first.
 */
#include "pages/lists/song_list_controller.h"

#include "app/router/route_changed_event.h"
#include "base/app_events.h"
#include "base/task.h"
#include "database/song_store.h"
#include "pages/lists/selection_bar_slot.h"
#include "player/queue/library_item_changed_event.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace velorin {

SongListController::SongListController(PageInfo pageInfo, PlayMode mode, std::optional<QList<SongListItem>> initialRows,
                                       SongPageFetcher fetcher, EventBus& bus, QObject* parent, int firstLoadDelayMs)
    : QObject(parent)
    , playMode(mode)
    , m_pageInfo(std::move(pageInfo))
{
    m_loadingNotify.setSingleShot(true);
    // Every status restarts these 100 ms, so a load that starts and ends within them reaches the
    // view as one signal; isLoading() itself is current at once.
    m_loadingNotify.setInterval(100);
    connect(&m_loadingNotify, &QTimer::timeout, this, &SongListController::isLoadingChanged);
    m_source = new SongListSource(m_pageInfo, std::move(initialRows), std::move(fetcher),
                                  [this](LoadingState state) { onStatus(state); }, this, firstLoadDelayMs);
    // A reload can change the rows under the selection: indices would point at other songs.
    connect(m_source, &QAbstractItemModel::modelReset, this, [this] {
        forgetWholeList();
        if (!m_selectedIndices.isEmpty())
            setSelection({});
    });

    // The rows show the selection.
    connect(this, &SongListController::selectionChanged, m_source,
            [this] { m_source->setSelection(m_selectMode, m_selectedIndices); });

    m_songChanged = bus.on<LibraryItemChangedEvent>(this, [this](const LibraryItemChangedEvent& event) {
        if (!event.song)
            return;
        m_source->replaceSong(*event.song);
        if (m_wholeList) {
            // The search uses const iterators, so the list is detached from copies handed out only
            // when a row is really replaced.
            const auto at = std::find_if(m_wholeList->cbegin(), m_wholeList->cend(),
                                         [&](const SongRow& row) { return row.id == event.song->id; });
            if (at != m_wholeList->cend())
                (*m_wholeList)[at - m_wholeList->cbegin()] = *event.song;
        }
    });
    m_routeChanged = bus.on<RouteChangedEvent>(this, [this](const RouteChangedEvent&) {
        if (m_selectMode)
            toggleSelectMode(nullptr);
    });
    m_listChanged = bus.on<SongListChangedEvent>(this, [this](const SongListChangedEvent&) {
        // A reload of equal length updates the rows in place without a model reset, so the
        // remembered load has to be dropped here too.
        forgetWholeList();
        spawn(m_source->reloadLoadedRows(), QStringLiteral("song-list refresh"));
    });
}

SongListController::~SongListController()
{
    // The slot is shared by the whole app: a list that is not selecting must leave another list's
    // bar in it.
    if (m_selectMode)
        SelectionBarSlot::instance().clear();
}

void SongListController::onStatus(LoadingState state)
{
    m_isLoading = state == LoadingState::loading;
    m_loadingNotify.start();
}

bool SongListController::allSelected() const
{
    // Comparing sizes is enough because the selection holds no index twice and none outside the
    // list. An empty list does not count as all selected.
    return m_source->count() > 0 && m_selectedIndices.size() == m_source->count();
}

void SongListController::toggleSelectMode(QObject* bar)
{
    m_selectMode = !m_selectMode;
    if (m_selectMode) {
        SelectionBarSlot::instance().hold(bar);
    } else {
        // Assigned directly instead of through setSelection, so the mode and the emptied selection
        // go out in one signal.
        m_selectedIndices = QList<int>();
        forgetWholeList();
        m_anchor = -1;
        SelectionBarSlot::instance().clear();
    }
    emit selectionChanged();
}

void SongListController::toggleSelected(int index)
{
    if (index < 0 || index >= m_source->count())
        return;
    // Picked rows go to the end, so the order of picking survives: 4, 1, 7 and then 4 again gives
    // 1, 7.
    QList<int> next = m_selectedIndices;
    if (!next.removeOne(index))
        next.append(index);
    setSelection(std::move(next));
}

void SongListController::toggleSelectAll()
{
    const int n = m_source->count();
    if (m_selectedIndices.size() == n) {
        setSelection({});
        return;
    }
    QList<int> all;
    all.reserve(n);
    for (int i = 0; i < n; ++i)
        all << i;
    setSelection(std::move(all));
}

bool SongListController::selectRow(int index, int modifiers)
{
    if (index < 0 || index >= m_source->count())
        return false;
    const auto held = Qt::KeyboardModifiers::fromInt(modifiers);
    const bool shift = held.testFlag(Qt::ShiftModifier);
    const bool ctrl = held.testFlag(Qt::ControlModifier);
    if (!m_selectMode) {
        if (!shift && !ctrl)
            return false;
        toggleSelectMode(m_bar);
    }
    // The anchor can outlive a reload that shortened the list, so it is checked against the
    // current count. With no usable anchor a Shift click toggles its row and sets the anchor.
    if (shift && m_anchor >= 0 && m_anchor < m_source->count()) {
        QList<int> next = m_selectedIndices;
        QSet<int> present(next.begin(), next.end());
        // Walks from the anchor towards the click, both ends included: anchor 5 and index 2 give
        // step -1 and add 5, 4, 3, 2 unless already selected. The anchor stays, so the next Shift
        // click starts from 5 again.
        const int step = index >= m_anchor ? 1 : -1;
        for (int row = m_anchor; row != index + step; row += step)
            if (!present.contains(row))
                next.append(row);
        setSelection(std::move(next));
        return true;
    }
    m_anchor = index;
    toggleSelected(index);
    return true;
}

void SongListController::selectAllRows()
{
    if (!m_selectMode)
        toggleSelectMode(m_bar);
    if (!allSelected())
        toggleSelectAll();
}

bool SongListController::everyRowInOrder() const
{
    if (m_selectedIndices.size() != m_source->count())
        return false;
    // With equal sizes, index i at each position i means the whole list can be handed out
    // unchanged.
    for (qsizetype i = 0; i < m_selectedIndices.size(); ++i)
        if (m_selectedIndices[i] != i)
            return false;
    return true;
}

void SongListController::forgetWholeList()
{
    m_wholeList.reset();
    m_wholeListKeys.reset();
}

bool SongListController::holdsWholeListKeys() const
{
    // Keys of another length belong to a list that has changed since and must not be indexed by
    // row.
    return m_wholeListKeys && m_wholeListKeys->size() == m_source->count();
}

QCoro::Task<QStringList> SongListController::selectedSongKeys()
{
    // Every row of a list that spans its total while holding few: its keys, not its pages.
    if (allSelected() && !m_source->hasMore() && !m_source->holdsAllRows() && !holdsWholeListKeys()
        && !(m_wholeList && m_wholeList->size() == m_source->count())) {
        QPointer<SongListController> self(this);
        // The answer is not needed: after a failed load the code falls through to selectedSongs,
        // which reads the rows themselves.
        co_await loadWholeListWhenAllSelected();
        if (!self)
            co_return {};
    }
    if (holdsWholeListKeys()) {
        // a copy (shared, not copied row by row): co_return of a member would move it away
        if (everyRowInOrder())
            co_return QStringList(*m_wholeListKeys);
        QStringList keys;
        keys.reserve(m_selectedIndices.size());
        for (int row : std::as_const(m_selectedIndices))
            keys.append(m_wholeListKeys->at(row));
        co_return keys;
    }
    QStringList keys;
    if (m_wholeList && m_wholeList->size() == m_source->count()) {
        keys.reserve(m_selectedIndices.size());
        for (int row : std::as_const(m_selectedIndices))
            keys.append(m_wholeList->at(row).rowKey);
        co_return keys;
    }
    const QList<SongRow> songs = co_await selectedSongs();
    keys.reserve(songs.size());
    for (const SongRow& song : songs)
        keys.append(song.rowKey);
    co_return keys;
}

QCoro::Task<QList<SongRow>> SongListController::selectedSongs()
{
    if (holdsWholeListKeys()) {
        // the list as it is now: a song changed since the keys were read is read as it is
        co_return co_await songsByKeys(co_await selectedSongKeys());
    }
    if (m_wholeList && m_wholeList->size() == m_source->count()) {
        if (everyRowInOrder())
            co_return QList<SongRow>(*m_wholeList);
        QList<SongRow> songs;
        songs.reserve(m_selectedIndices.size());
        for (int row : std::as_const(m_selectedIndices))
            songs.append(m_wholeList->at(row));
        co_return songs;
    }
    // Copied because the selection can change during the reads below; the result follows the
    // selection as it was here.
    const QList<int> picked = m_selectedIndices;
    QPointer<SongListController> self(this);
    // the held rows are taken now: reading the others may drop them from memory
    QHash<int, SongListItem> read;
    QList<int> missing;
    for (int row : picked) {
        if (const SongListItem* held = m_source->itemAt(row))
            read.insert(row, *held);
        else
            missing << row;
    }
    if (!missing.isEmpty()) {
        // Sorted so that neighbours meet: 9, 3, 5, 4 becomes 3, 4, 5, 9 and is read as
        // rowsInRange(3, 3) and rowsInRange(9, 1).
        std::sort(missing.begin(), missing.end());
        // one read per run of neighbouring rows
        for (qsizetype i = 0; i < missing.size();) {
            qsizetype j = i;
            while (j + 1 < missing.size() && missing[j + 1] == missing[j] + 1)
                ++j;
            const QList<SongListItem> rows = co_await m_source->rowsInRange(missing[i], int(missing[j] - missing[i] + 1));
            if (!self)
                co_return {};
            for (qsizetype k = 0; k < rows.size() && i + k <= j; ++k)
                read.insert(missing[i] + int(k), rows[k]);
            i = j + 1;
        }
    }
    QList<SongRow> songs;
    songs.reserve(picked.size());
    for (int row : picked) {
        const auto it = read.constFind(row);
        // Rows that could not be read and folder rows are left out, so the result can be shorter
        // than the selection.
        if (const SongRow* song = it == read.constEnd() ? nullptr : std::get_if<SongRow>(&*it))
            songs.append(*song);
    }
    co_return songs;
}

QCoro::Task<bool> SongListController::loadWholeListWhenAllSelected()
{
    // Having nothing to load also answers true; false is kept for a load that gave no usable
    // result.
    if (!allSelected() || (!m_source->hasMore() && m_source->holdsAllRows()))
        co_return true;
    if (((m_wholeList && m_wholeList->size() == m_source->count()) || holdsWholeListKeys()) && !m_source->hasMore())
        co_return true;
    QPointer<SongListController> self(this);
    if (m_source->readsAgainByPage()) {
        // The whole list is read once and kept for the selection; the view holds only the rows
        // near it and reads the others again by page, as a long list always does.
        std::optional<SongPage> answer = co_await m_source->fetchWholeList();
        if (!self || !answer)
            co_return false;
        if (answer->songKeys) {
            QStringList keys = std::move(*answer->songKeys);
            // Handed to the source before being stored: this call may reset the model, and the
            // reset handler would forget keys already stored. The same reset clears the selection,
            // which is why it is made again below.
            m_source->holdWholeListKeys(keys, answer->result.total);
            m_wholeListKeys = std::move(keys);
            if (!allSelected())
                toggleSelectAll();
            co_return true;
        }
        const auto& items = answer->result.items;
        // Songs may come as their own list or as plain items that are all songs. An answer with
        // folders falls through to the load below.
        if (answer->songs || std::all_of(items.cbegin(), items.cend(), [](const SongListItem& item) { return std::holds_alternative<SongRow>(item); })) {
            QList<SongRow> songs;
            if (answer->songs) {
                songs = std::move(*answer->songs);
            } else {
                songs.reserve(items.size());
                for (SongListItem& item : answer->result.items)
                    songs.append(std::move(std::get<SongRow>(item)));
            }
            m_source->holdWholeList(songs, answer->result.total, answer->pageSubTitle);
            m_wholeList = std::move(songs);
            if (!allSelected())
                toggleSelectAll();
            co_return true;
        }
    }
    // folder rows cannot be read again by page: every row goes into the list
    m_source->page = 1;
    // Size 0 asks for everything in one page. It stays 0 afterwards, so reloadLoadedRows also
    // reads the whole list at once.
    m_source->pageSize = 0;
    const bool loaded = co_await m_source->loadPage(true);
    if (!self)
        co_return false;
    if (loaded && !allSelected())
        toggleSelectAll();
    co_return loaded;
}

void SongListController::setSelection(QList<int> indices)
{
    m_selectedIndices = std::move(indices);
    emit selectionChanged();
}

} // namespace velorin
