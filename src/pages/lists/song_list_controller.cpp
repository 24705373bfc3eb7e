#include "pages/lists/song_list_controller.h"

#include "app/router/route_changed_event.h"
#include "base/app_events.h"
#include "base/task.h"
#include "pages/lists/selection_bar_slot.h"
#include "player/queue/library_item_changed_event.h"

namespace velorin {

SongListController::SongListController(PageInfo pageInfo, PlayMode mode, std::optional<QList<SongListItem>> initialRows,
                                       SongPageFetcher fetcher, EventBus& bus, QObject* parent, int firstLoadDelayMs)
    : QObject(parent)
    , playMode(mode)
    , m_pageInfo(std::move(pageInfo))
{
    m_loadingNotify.setSingleShot(true);
    m_loadingNotify.setInterval(100);
    connect(&m_loadingNotify, &QTimer::timeout, this, &SongListController::isLoadingChanged);
    m_source = new SongListSource(m_pageInfo, std::move(initialRows), std::move(fetcher),
                                  [this](LoadingState state) { onStatus(state); }, this, firstLoadDelayMs);
    // A reload can change the rows under the selection: indices would point at other songs.
    connect(m_source, &QAbstractItemModel::modelReset, this, [this] {
        if (!m_selectedIndices.isEmpty())
            setSelection({});
    });

    // The rows show the selection.
    connect(this, &SongListController::selectionChanged, m_source,
            [this] { m_source->setSelection(m_selectMode, m_selectedIndices); });

    m_songChanged = bus.on<LibraryItemChangedEvent>(this, [this](const LibraryItemChangedEvent& event) {
        if (event.song)
            m_source->replaceSong(*event.song);
    });
    m_routeChanged = bus.on<RouteChangedEvent>(this, [this](const RouteChangedEvent&) {
        if (m_selectMode)
            toggleSelectMode(nullptr);
    });
    m_listChanged = bus.on<SongListChangedEvent>(this, [this](const SongListChangedEvent&) {
        spawn(m_source->reloadLoadedRows(), QStringLiteral("song-list refresh"));
    });
}

SongListController::~SongListController()
{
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
    return m_source->count() > 0 && m_selectedIndices.size() == m_source->count();
}

void SongListController::toggleSelectMode(QObject* bar)
{
    m_selectMode = !m_selectMode;
    if (m_selectMode) {
        SelectionBarSlot::instance().hold(bar);
    } else {
        m_selectedIndices = QList<int>();
        SelectionBarSlot::instance().clear();
    }
    emit selectionChanged();
}

void SongListController::toggleSelected(int index)
{
    if (index < 0 || index >= m_source->count())
        return;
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

void SongListController::setSelection(QList<int> indices)
{
    m_selectedIndices = std::move(indices);
    emit selectionChanged();
}

} // namespace velorin
