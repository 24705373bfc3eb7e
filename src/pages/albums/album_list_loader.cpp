/*
 * Keeps the rows of an albums page and fetches them through one coroutine, runLoad. Reloads, the
 * delayed search, a new filter or order and scrolling all pass through loadAlbumPage, while
 * readRowsAgain calls runLoad directly. They share m_generation: each load carries the number it
 * started with, and an answer whose number is no longer current is dropped. Listeners hear
 * rowsChanged first and stateChanged after it.
 */
#include "album_list_loader.h"

#include "base/app_events.h"
#include "base/task.h"
#include "player/queue/library_item_changed_event.h"
#include "server/data/data_support.h"
#include "server/music_service_manager.h"
#include "settings/global_settings.h"

#include <QPointer>

namespace velorin {

AlbumListLoader::Sources AlbumListLoader::programSources()
{
    Sources sources;
    sources.currentServer = [] { return musicServiceManager().currentMusicServer(); };
    sources.albums = [](std::shared_ptr<MusicService> server, AlbumsOptions options) {
        return albumsExt(std::move(server), std::move(options));
    };
    sources.serverAlbums = [](std::shared_ptr<MusicService> server, AlbumsOptions options) {
        return serverAlbumsPage(std::move(server), std::move(options));
    };
    sources.albumSort = [] { return GlobalSettings::instance().sortType.albumSortType; };
    sources.saveAlbumSort = [](SortType sort) {
        GlobalSettings& settings = GlobalSettings::instance();
        settings.sortType.albumSortType = sort;
        settings.saveSortTypeSettings();
    };
    sources.bus = &appEventBus();
    return sources;
}

AlbumListLoader::AlbumListLoader(Sources sources, std::optional<QString> genreId, bool tv, QObject* parent)
    : QObject(parent), m_sources(std::move(sources)), m_genreId(std::move(genreId)), m_tv(tv)
{
    m_searchDelay.setSingleShot(true);
    // a coarse timer may fire 5 % early: the pause is a promise to the typist
    m_searchDelay.setTimerType(Qt::PreciseTimer);
    m_searchDelay.setInterval(kSearchDelayMs);
    connect(&m_searchDelay, &QTimer::timeout, this, &AlbumListLoader::reload);
    EventBus& bus = m_sources.bus ? *m_sources.bus : appEventBus();
    m_itemChanged = bus.on<LibraryItemChangedEvent>(this, [this](const LibraryItemChangedEvent& e) {
        if (e.album)
            onAlbumChanged(*e.album);
    });
}

void AlbumListLoader::reload()
{
    spawn(loadAlbumPage(1), QStringLiteral("加载专辑"));
}

void AlbumListLoader::setSearchText(const QString& text)
{
    // The text is stored at once and only the load waits, so a reload for another reason during
    // the pause already searches with it.
    m_searchText = text;
    m_searchDelay.start();
}

void AlbumListLoader::setActiveFilter(std::optional<FilterItem> filter)
{
    m_filter = std::move(filter);
    emit stateChanged();
    reload();
}

bool AlbumListLoader::chooseAlbumSort(SortType sort)
{
    if (m_sources.albumSort && m_sources.albumSort() == sort)
        return false;
    // Saved before the reload, because runLoad reads the order back through albumSort.
    if (m_sources.saveAlbumSort)
        m_sources.saveAlbumSort(sort);
    reload();
    return true;
}

void AlbumListLoader::onScrolled(double offset, double maxExtent)
{
    if (!m_hasMore || m_loading)
        return;
    // With a threshold of 50 and an extent of 1000 the next page is asked for from offset 950; the
    // TV form's 200 starts it at 800.
    if (offset + threshold() >= maxExtent)
        spawn(loadAlbumPage(m_page + 1), QStringLiteral("加载专辑"));
}

QCoro::Task<> AlbumListLoader::loadAlbumPage(int page)
{
    // A further page waits for nothing: it is not asked while a load runs. Page 1 starts anew
    // and leaves a running load's answer to be dropped.
    if (page > 1 && m_loading)
        co_return;
    // rows let go are read when the page comes back, with what changed meanwhile
    if (!m_sources.currentServer || !m_sources.currentServer() || m_letGoPages > 0)
        co_return;
    // Only page 1 raises the number. A further page keeps the current one, so its answer is
    // dropped if page 1 is started anew meanwhile.
    if (page <= 1)
        ++m_generation;
    co_await runLoad(qMax(1, page), m_generation);
}

void AlbumListLoader::letGoRows()
{
    const std::shared_ptr<MusicService> server = m_sources.currentServer ? m_sources.currentServer() : nullptr;
    if (m_letGoPages > 0 || m_genreId || !server || server->server().directMode)
        return;
    m_letGoPages = std::max(1, m_page);
    ++m_generation;   // a load still out is read again on the way back
    // The pending search is not lost: its text stays in m_searchText and is used when the rows are
    // read again.
    m_searchDelay.stop();
    // The load made outdated above returns without touching this flag, so it has to be cleared
    // here.
    m_loading = false;
    m_rows.clear();
    m_rows.squeeze();
    emit rowsChanged();
    emit stateChanged();
}

void AlbumListLoader::readRowsAgain()
{
    if (m_letGoPages == 0)
        return;
    const int pages = m_letGoPages;
    // Cleared before the server check, since loadAlbumPage refuses to load while it is above 0.
    m_letGoPages = 0;
    if (!m_sources.currentServer || !m_sources.currentServer())
        return;
    // Three pages let go become one request for page 1 with 300 rows. runLoad then sets m_page to
    // 3, so the next scroll asks for page 4 at the usual size of 100.
    spawn(runLoad(1, ++m_generation, pages), QStringLiteral("加载专辑"));
}

QCoro::Task<> AlbumListLoader::runLoad(int page, int generation, int pages)
{
    std::shared_ptr<MusicService> server = m_sources.currentServer();
    m_loading = true;
    emit stateChanged();

    AlbumsOptions options;
    options.page = page;
    options.pageSize = kPageSize * pages;
    QList<FilterItem> filters;
    FetchPage fetch = m_sources.albums;
    // A genre replaces the active filter, the keyword and the stored order instead of joining
    // them.
    if (m_genreId) {
        filters = {FilterItem{FilterType::genre, *m_genreId}};
        options.sortTypes = {SortType::nameAsc};
        fetch = m_sources.serverAlbums;
    } else {
        if (m_filter && !m_tv)
            filters << *m_filter;
        // Trimming only decides whether there is a keyword; the text is sent as typed.
        if (!m_tv && !m_searchText.trimmed().isEmpty())
            filters << FilterItem{FilterType::keyword, m_searchText};
        options.sortTypes = {m_sources.albumSort ? m_sources.albumSort() : SortType::addTimeDesc};
    }
    options.filters = filters;

    // The loader may be destroyed while the fetch is awaited, so it is watched and checked before
    // any member is touched again.
    QPointer<AlbumListLoader> self(this);
    std::optional<PagedResult<AlbumRow>> answer;
    QString error;
    try {
        // A missing source is raised as an error so that it ends in the failed state below like a
        // failing server.
        if (!fetch)
            throw std::runtime_error("no album source");
        answer = co_await fetch(server, options);
    } catch (...) {
        error = describeError(std::current_exception());
    }
    // A superseded load leaves m_loading alone, because the flag now belongs to the load that
    // replaced it.
    if (!self || generation != m_generation)
        co_return;

    m_loading = false;
    if (answer) {
        if (page == 1)
            m_rows.clear();
        m_rows.append(answer->items);
        m_hasMore = hasMorePages(*answer);
        m_page = page + pages - 1;
        m_failed = false;
        m_errorText.clear();
    } else {
        m_failed = true;
        m_errorText = error;
        // Stops scrolling from repeating a failed request; a new page 1 load that succeeds sets it
        // again. Rows already shown survive a failed further page but not a failed page 1.
        m_hasMore = false;
        if (page == 1)
            m_rows.clear();
    }
    emit rowsChanged();
    emit stateChanged();
}

void AlbumListLoader::onAlbumChanged(const AlbumRow& album)
{
    for (AlbumRow& row : m_rows) {
        if (row.id == album.id) {
            row = album;
            // Count and first id are unchanged here, which lets the grid model redraw in place. An
            // album that is not among the rows sends no signal.
            emit rowsChanged();
            return;
        }
    }
}

} // namespace velorin
