/*
 * Serves a long song list to a view as a flat row model whose rows are stored in fixed-size
 * blocks, so that far ones can be dropped and read again by page. Pages come in through loadPage
 * and are stored by setRows or appendRows; a row whose block is absent shows as pending, and
 * reading it through data() asks for that block. Work that supersedes running loads raises
 * m_generation, and a load whose number has gone stale does not store its answer. Blocks are
 * dropped only while m_canDrop holds, that is, while the loader is seen to answer page by page.
 */
#include "pages/lists/song_list_source.h"

#include "base/exception_text.h"
#include "base/logging.h"
#include "base/task.h"
#include "pages/lists/list_rules.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <exception>

namespace velorin {

namespace {

// A loader that throws is a load without result.
QCoro::Task<std::optional<SongPage>> fetchSafely(const SongPageFetcher& fetcher, SongPageRequest request)
{
    if (!fetcher)
        co_return std::nullopt;
    std::exception_ptr failure;
    try {
        co_return co_await fetcher(std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    logError(QStringLiteral("歌曲列表加载失败: ") + exceptionText(failure));
    co_return std::nullopt;
}

// Runs a load whose answer nobody waits for.
QCoro::Task<> ignoreAnswer(QCoro::Task<bool> load)
{
    co_await std::move(load);
}

} // namespace

// The constructor also takes this size as m_blockSize, which stays fixed, while pageSize can be
// changed from outside, for instance to 0 for a whole-list load.
int defaultPageSize(const QString& kind)
{
    if (kind == QLatin1String("folder"))
        return 1000;
    if (kind == QLatin1String("genre"))
        return 200;
    return 100;
}

SongListSource::SongListSource(PageInfo info, std::optional<QList<SongListItem>> initialRows, SongPageFetcher fetcher,
                               std::function<void(LoadingState)> onStatus, QObject* parent, int firstLoadDelayMs)
    : QAbstractListModel(parent)
    , pageInfo(std::move(info))
    , m_fetcher(std::move(fetcher))
    , m_onStatus(std::move(onStatus))
{
    pageSize = defaultPageSize(pageInfo.type);
    // Block b holds what page b + 1 of this size returns, and every block read relies on that. It
    // must be set before appendRows, which divides by it.
    m_blockSize = pageSize;
    m_tileContext.showStarred = pageInfo.type != QLatin1String("starred_music");
    m_tileContext.inAlbum = pageInfo.type == QLatin1String("album");
    m_tileContext.inLocalList = pageInfo.type == QLatin1String("local_music");
    if (initialRows) {
        // Rows handed in have no page to be read back from. Set before appendRows, since that call
        // evicts.
        m_canDrop = false;
        appendRows(std::move(*initialRows));
        m_firstPageDone = true;
        return;
    }
    if (!m_fetcher)
        m_canDrop = false;
    QTimer::singleShot(firstLoadDelayMs, this, [this] {
        if (!m_firstPageDone && !m_loadingFirst)
            spawn(ignoreAnswer(loadPage(true)), QStringLiteral("first song-list page"));
    });
}

SongListSource::~SongListSource() = default;

int SongListSource::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_count; }

QHash<int, QByteArray> SongListSource::roleNames() const
{
    return {
        {KindRole, "kind"},         {TitleRole, "title"},       {ArtistRole, "artist"},
        {AlbumRole, "album"},       {DurationRole, "duration"}, {RowKeyRole, "rowKey"},
        {ItemIdRole, "itemId"},     {CoverArtIdRole, "coverArtId"}, {IsCurrentRole, "isCurrent"},
        {IsPlayingRole, "isPlaying"}, {LookRole, "look"},
    };
}

// A plain lookup that neither loads a block nor marks it as used: with blocks of 100, row 250 is
// offset 50 of block 2. Null means out of range or not held. The pointer goes into the block and
// does not survive changes to the stored rows.
const SongListItem* SongListSource::itemAt(int row) const
{
    if (row < 0 || row >= m_count)
        return nullptr;
    const auto it = m_blocks.constFind(row / m_blockSize);
    if (it == m_blocks.constEnd())
        return nullptr;
    const int offset = row % m_blockSize;
    return offset < it->size() ? &it->at(offset) : nullptr;
}

// Looks up a row for display: an absent block is requested, and a present one is marked as
// recently used, which keeps visible rows from being evicted first. A block that is present is
// taken as complete and is not asked for again.
const SongListItem* SongListSource::shownItemAt(int row) const
{
    if (row < 0 || row >= m_count)
        return nullptr;
    const int block = row / m_blockSize;
    if (!m_blocks.contains(block)) {
        requestBlock(block);
        return nullptr;
    }
    touch(block);
    return itemAt(row);
}

QVariant SongListSource::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    if (!index.isValid() || row < 0 || row >= m_count)
        return {};
    // A row not held (never read, or dropped while far away): "pending" until its block comes.
    // A song row still shown may ask for its look alone (a selection change): it gets an empty
    // one, not nothing, and its block's arrival redraws it whole.
    const auto notHeld = [role] {
        if (role == KindRole)
            return QVariant(QStringLiteral("pending"));
        return role == LookRole ? QVariant::fromValue(SongTileLook()) : QVariant();
    };
    const SongListItem* item = shownItemAt(row);
    if (!item)
        return notHeld();
    if (const auto* folder = std::get_if<FolderRow>(item)) {
        switch (role) {
        case KindRole: return QStringLiteral("folder");
        case TitleRole: return folder->folderName;
        case RowKeyRole: return folder->id.value_or(QString());
        case IsCurrentRole:
        case IsPlayingRole: return false;
        default: return {};
        }
    }
    const auto& song = std::get<SongRow>(*item);
    const bool current = !m_currentSongKey.isEmpty() && song.rowKey == m_currentSongKey;
    switch (role) {
    case KindRole: return QStringLiteral("song");
    case TitleRole: return song.title;
    case ArtistRole: return song.artists.join(QLatin1Char('/'));
    case AlbumRole: return song.album;
    case DurationRole: return song.duration;
    case RowKeyRole: return song.rowKey;
    case ItemIdRole: return song.id;
    case CoverArtIdRole: return song.coverArtId.value_or(QString());
    case IsCurrentRole: return current;
    case IsPlayingRole: return current && m_playing;
    case LookRole: {
        SongTileContext context = m_tileContext;
        context.indexText = rowNumberText(row);
        context.isCurrent = current;
        context.isPlaying = current && m_playing;
        context.multiDisc = m_discs.size() > 1;
        return QVariant::fromValue(describeSongTile(song, context, m_selectedRows.contains(row)));
    }
    default: return {};
    }
}

bool SongListSource::canFetchMore(const QModelIndex& parent) const
{
    // A first load, a next page and a refresh each block this, because appended rows must follow
    // exactly the rows that are there.
    return !parent.isValid() && m_firstPageDone && m_hasMore && !m_loadingMore && !m_loadingFirst && !m_reloadingRows;
}

void SongListSource::fetchMore(const QModelIndex& parent)
{
    if (canFetchMore(parent))
        spawn(ignoreAnswer(loadPage(false)), QStringLiteral("next song-list page"));
}

SongPageRequest SongListSource::requestFor(int pageNumber, int size, bool random) const
{
    SongPageRequest request;
    request.pageInfo = pageInfo;
    request.keyword = keyword;
    request.filter = filter;
    request.page = pageNumber;
    request.pageSize = size;
    request.random = random;
    request.forceServer = forceServer;
    return request;
}

// Loads the page that the page member names and advances it only on success, so a repeat asks for
// the same page. Answers false when another load was in the way, the fetch failed or the answer
// was superseded.
QCoro::Task<bool> SongListSource::loadPage(bool first)
{
    if (!first && (m_loadingMore || m_loadingFirst || m_reloadingRows))
        co_return false;   // one next-page load at a time
    if (first) {
        // A page-1 load supersedes whatever runs: their answers are dropped when they come.
        ++m_generation;
        // Superseded block loads return before they remove their own entry; entries left here
        // would make requestBlock skip those blocks.
        m_blockLoads.clear();
        m_reloadingRows = false;
        setLoadingMore(false);
        page = 1;
        m_loadingFirst = true;
        if (m_onStatus)
            m_onStatus(LoadingState::loading);
    } else {
        setLoadingMore(true);
    }
    setLoadFailed(false);
    const quint64 generation = m_generation;
    const SongPageRequest request = requestFor(page, pageSize);
    // Cleared once the request has taken its copy, so it applies to one page load.
    forceServer = false;
    QPointer<SongListSource> self(this);
    std::optional<SongPage> answer = co_await fetchSafely(m_fetcher, request);
    // The source may be deleted or the load superseded while waiting. A stale answer leaves the
    // flags alone, as they may now belong to newer work.
    if (!self || generation != m_generation)
        co_return false;
    if (first)
        m_loadingFirst = false;
    else
        setLoadingMore(false);
    if (!answer) {
        // Stops the view from asking for the failing page over and over; retry() still gets
        // through because loadPage does not test m_hasMore.
        setHasMore(false);
        setLoadFailed(true);
        if (first) {
            // The list shows its end text instead of a spinner that never stops.
            m_firstPageDone = true;
            if (m_onStatus)
                m_onStatus(LoadingState::empty);
        }
        co_return false;
    }
    noteAnswerShape(*answer, request.pageSize);
    noteSubTitle(answer->pageSubTitle);
    const bool firstPage = request.page == 1;
    // Read before the items are moved out of the answer below.
    const bool more = hasMorePages(answer->result);
    const std::optional<qint64> total = answer->result.total;
    if (firstPage)
        setRows(std::move(answer->result.items));
    else
        appendRows(std::move(answer->result.items));
    setHasMore(more);
    setTotal(total && *total != 0 ? *total : m_count);
    page = request.page + 1;
    // Comes after the total, the page and m_hasMore are set: it tests the total and m_hasMore and
    // may override the page and m_hasMore.
    extendToTotal();
    if (firstPage) {
        m_firstPageDone = true;
        if (m_onStatus)
            m_onStatus(m_count > 0 ? LoadingState::success : LoadingState::empty);
        emit firstPageLoaded();
    }
    co_return true;
}

void SongListSource::reloadFirstPage()
{
    page = 1;
    spawn(ignoreAnswer(loadPage(true)), QStringLiteral("song-list reload"));
}

QCoro::Task<> SongListSource::reloadLoadedRows()
{
    // A first page that is loading already reads the changed rows.
    if (m_loadingFirst || !m_firstPageDone)
        co_return;
    ++m_generation;
    m_blockLoads.clear();
    setLoadingMore(false);
    m_reloadingRows = true;
    const quint64 generation = m_generation;
    // A list as long as its total is read again by page as it is seen, not in one request.
    const bool extended = m_extended;
    // A list loaded page by page is read again in one request: after three pages of 100, page is 4
    // and 4 * 100 = 400 rows are asked for. An extended list asks for its first block only, and
    // pageSize 0 again means everything.
    const SongPageRequest request = requestFor(1, extended ? m_blockSize : pageSize > 0 ? page * pageSize : 0);
    QPointer<SongListSource> self(this);
    std::optional<SongPage> answer = co_await fetchSafely(m_fetcher, request);
    if (!self || generation != m_generation)
        co_return;
    m_reloadingRows = false;
    if (!answer)
        co_return;
    noteAnswerShape(*answer, request.pageSize);
    noteSubTitle(answer->pageSubTitle);
    const std::optional<qint64> total = answer->result.total;
    // m_canDrop is tested after noteAnswerShape, which may just have turned it off; the other rows
    // could then not be read again by page. No reset is sent on this path, so the view keeps its
    // place.
    if (extended && total && *total == m_count && m_canDrop) {
        // Same length: the first page in place, every other row read again when seen.
        m_blocks.clear();
        m_recentBlocks.clear();
        storeBlockRows(0, std::move(answer->result.items));
        if (m_count > 0)
            emit dataChanged(index(0), index(m_count - 1));
        co_return;
    }
    setRows(std::move(answer->result.items));
    setTotal(total && *total != 0 ? *total : m_count);
    // setRows cleared m_extended, so the list can be stretched anew. With a first block of 100 and
    // a new total of 250, page becomes 2 and m_hasMore true, which extendToTotal needs before it
    // adds rows 100 to 249.
    if (m_extentIsTotal && pageSize > 0) {
        // the list may have grown past what was read
        page = m_count / pageSize + 1;
        setHasMore(m_total > m_count);
        extendToTotal();
    }
}

void SongListSource::retry()
{
    spawn(ignoreAnswer(retryLoading()), QStringLiteral("重新加载歌曲列表"));
}

void SongListSource::setLoadFailed(bool failed)
{
    if (failed == m_loadFailed)
        return;
    m_loadFailed = failed;
    emit loadFailedChanged();
}

QCoro::Task<bool> SongListSource::retryLoading()
{
    // With rows in place only the page that failed is asked for again. With none the list starts
    // over, and the size is restored in case a whole-list load had set it to 0.
    if (m_count > 0)
        co_return co_await loadPage(false);
    setHasMore(true);
    page = 1;
    pageSize = defaultPageSize(pageInfo.type);
    setRows({});
    co_return co_await loadPage(true);
}

QCoro::Task<std::optional<SongPage>> SongListSource::fetchAll(int size, bool random)
{
    co_return co_await fetchSafely(m_fetcher, requestFor(1, size, random));
}

QCoro::Task<std::optional<SongPage>> SongListSource::fetchWholeList()
{
    SongPageRequest request = requestFor(1, 0);
    request.songsAsRead = true;
    request.keysOnly = true;
    co_return co_await fetchSafely(m_fetcher, std::move(request));
}

// m_canDrop is only switched off here, not on again: 350 rows where 100 were asked for show that
// page numbers do not locate blocks, so the rows held from then on have to stay.
void SongListSource::noteAnswerShape(const SongPage& answer, int askedSize)
{
    // Rows can be read again by page only when the loader honours the paging.
    if (askedSize <= 0 || answer.result.pageSize <= 0 || answer.result.items.size() > askedSize)
        m_canDrop = false;
}

void SongListSource::noteSubTitle(const std::optional<QString>& subtitle)
{
    if (subtitle && *subtitle != pageInfo.pageSubTitle) {
        pageInfo.pageSubTitle = *subtitle;
        emit pageSubTitleChanged();
    }
}

// Replaces all rows inside one model reset. The generation, the total, the page and m_hasMore are
// left to the callers.
void SongListSource::setRows(QList<SongListItem> rows)
{
    const int before = m_count;
    beginResetModel();
    m_blocks.clear();
    m_recentBlocks.clear();
    m_blockLoads.clear();
    m_count = 0;
    m_folderCount = 0;
    m_foldersArePrefix = true;
    m_extended = false;
    m_discs.clear();
    // Counting comes before storing because storeBlockRows moves the items out; countRows also
    // builds m_count up again from 0.
    countRows(rows);
    storeBlockRows(0, std::move(rows));
    endResetModel();
    evictFarBlocks();
    if (before != m_count)
        emit countChanged();
}

void SongListSource::appendRows(QList<SongListItem> rows)
{
    if (rows.isEmpty())
        return;
    const bool multiDiscBefore = m_discs.size() > 1;
    const int first = m_count;
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    countRows(rows);
    storeBlockRows(first, std::move(rows));
    endInsertRows();
    // a second disc puts the badge on the rows already shown
    if (!multiDiscBefore && m_discs.size() > 1)
        emit dataChanged(index(0), index(m_count - 1), {LookRole});
    evictFarBlocks();
    emit countChanged();
}

// Adds the rows to m_count, so it must run exactly once for each batch that enters the list.
void SongListSource::countRows(const QList<SongListItem>& rows)
{
    for (const SongListItem& item : rows) {
        if (const SongRow* song = std::get_if<SongRow>(&item); song && song->discNumber && *song->discNumber > 0)
            m_discs.insert(*song->discNumber);
        if (std::holds_alternative<FolderRow>(item)) {
            // More rows than folders so far means a song came earlier: for folder, song, folder
            // the third row sees 2 > 1, and the folders are no longer a prefix.
            if (m_count > m_folderCount)
                m_foldersArePrefix = false;
            ++m_folderCount;
        }
        ++m_count;
    }
}

void SongListSource::storeBlockRows(int firstRow, QList<SongListItem> rows)
{
    // Moved, not copied: a whole list's rows are many thousands of songs.
    QList<SongListItem>* list = nullptr;
    int listBlock = -1;
    for (int i = 0; i < rows.size(); ++i) {
        const int row = firstRow + i;
        const int block = row / m_blockSize;
        if (block != listBlock) {
            list = &m_blocks[block];
            listBlock = block;
        }
        const int offset = row % m_blockSize;
        // Rows already there are overwritten and others appended, so a block must have no gap
        // before this offset. Starting at row 250 with blocks of 100, the first row goes to block
        // 2 at offset 50 and row 300 opens block 3.
        if (offset < list->size())
            (*list)[offset] = std::move(rows[i]);
        else
            list->append(std::move(rows[i]));
        // Each new block has to be touched, because eviction walks m_recentBlocks alone.
        if (offset == 0 || i == 0)
            touch(block);
    }
}

void SongListSource::touch(int block) const
{
    if (!m_recentBlocks.isEmpty() && m_recentBlocks.last() == block)
        return;
    m_recentBlocks.removeOne(block);
    m_recentBlocks.append(block);
}

void SongListSource::evictFarBlocks() const
{
    // At least three blocks stay however large they are: a limit of 1000 rows would allow 10
    // blocks of 100, while blocks of 1000 would come to 1 and get 3.
    evictBlocksOver(std::max(3, m_heldRowLimit / m_blockSize));
}

void SongListSource::holdOnlyRecentRows()
{
    // two blocks: the view's place may straddle a block's end
    if (readsAgainByPage())
        evictBlocksOver(2);
}

void SongListSource::evictBlocksOver(int maxBlocks) const
{
    if (!m_canDrop)
        return;
    // The last block takes the next page's rows, so it stays.
    const int tail = m_count > 0 ? (m_count - 1) / m_blockSize : 0;
    int i = 0;
    // Starts with the least recently used block. i moves only past the tail, since removeAt
    // already brings the next block to position i.
    while (m_blocks.size() > maxBlocks && i < m_recentBlocks.size()) {
        const int block = m_recentBlocks.at(i);
        // Without the tail block, a next page starting at offset 50 would be appended to an empty
        // list at position 0.
        if (block == tail) {
            ++i;
            continue;
        }
        m_blocks.remove(block);
        m_recentBlocks.removeAt(i);
    }
}

bool SongListSource::holdsAllRows() const
{
    qsizetype held = 0;
    for (const auto& list : m_blocks)
        held += list.size();
    return held >= m_count;
}

void SongListSource::requestBlock(int block) const
{
    if (m_blockLoads.contains(block))
        return;
    // Marked before the timer fires, so the many data() calls for one block lead to one request.
    m_blockLoads.insert(block);
    // Not from inside data(): the answer changes the model.
    auto* self = const_cast<SongListSource*>(this);
    const quint64 generation = m_generation;
    QTimer::singleShot(0, self, [self, block, generation] {
        spawn(self->loadBlock(block, generation), QStringLiteral("song-list rows"));
    });
}

QCoro::Task<> SongListSource::loadBlock(int block, quint64 generation)
{
    if (generation != m_generation)
        co_return;
    QPointer<SongListSource> self(this);
    // Pages count from 1 and use the block size, not pageSize: at 100 rows each, block 2 is page 3
    // and covers rows 200 to 299.
    std::optional<SongPage> answer = co_await fetchSafely(m_fetcher, requestFor(block + 1, m_blockSize));
    if (!self || generation != m_generation)
        co_return;
    m_blockLoads.remove(block);
    // After a failure the rows stay pending; with the entry removed above, the block is asked for
    // again the next time one of them is read.
    if (!answer)
        co_return;
    const int first = block * m_blockSize;
    // Cut at the list's end: with 250 rows, block 2 starts at 200 and takes at most 50.
    const int n = std::min(int(answer->result.items.size()), m_count - first);
    if (n <= 0)
        co_return;
    m_blocks[block] = answer->result.items.mid(0, n);
    touch(block);
    evictFarBlocks();
    const bool multiDiscBefore = m_discs.size() > 1;
    noteDiscs(m_blocks.value(block));
    if (!multiDiscBefore && m_discs.size() > 1)
        emit dataChanged(index(0), index(m_count - 1), {LookRole});
    emit dataChanged(index(first), index(first + n - 1));
}

void SongListSource::holdWholeList(const QList<SongRow>& songs, std::optional<qint64> total,
                                   const std::optional<QString>& subtitle)
{
    ++m_generation;   // a running load would put its rows among these
    m_firstPageDone = true;   // these are the list: a first page still due would replace them
    setLoadingMore(false);
    m_reloadingRows = false;
    noteSubTitle(subtitle);
    const qsizetype n = std::min<qsizetype>(songs.size(), INT_MAX);
    // The same row budget as evictFarBlocks, in whole blocks unless the list ends sooner. A block
    // cut short in the middle would count as present, and shownItemAt would not ask for its rest.
    const qsizetype held = std::min<qsizetype>(n, qsizetype(std::max(3, m_heldRowLimit / m_blockSize)) * m_blockSize);
    QList<SongListItem> first;
    first.reserve(held);
    for (qsizetype i = 0; i < held; ++i)
        first << SongListItem(songs[i]);
    setRows(std::move(first));
    spanRows(n);
    // the badge of a second disc, as if every row were held
    const bool multiDiscBefore = m_discs.size() > 1;
    for (qsizetype i = held; i < n; ++i)
        if (const SongRow& song = songs[i]; song.discNumber && *song.discNumber > 0)
            m_discs.insert(*song.discNumber);
    if (!multiDiscBefore && m_discs.size() > 1 && m_count > 0)
        emit dataChanged(index(0), index(m_count - 1), {LookRole});
    setHasMore(false);
    setTotal(total && *total != 0 ? *total : m_count);
    // Rounds up to the page after the last: 250 rows at 100 a page give 349 / 100 + 1 = 4.
    page = (m_count + pageSize - 1) / pageSize + 1;
}

void SongListSource::spanRows(qsizetype n)
{
    if (n <= m_count)
        return;
    beginInsertRows({}, m_count, int(n) - 1);
    m_count = int(n);
    m_extended = true;
    endInsertRows();
    emit countChanged();
}

void SongListSource::holdWholeListKeys(const QStringList& keys, std::optional<qint64> total)
{
    ++m_generation;   // a running load would put its rows among these
    setLoadingMore(false);
    m_reloadingRows = false;
    // The held rows stay where they are the list's rows still; otherwise every row is read again.
    bool heldMatch = m_count <= keys.size();
    // Compares each held row with the key at its place: with blocks of 100, offset 5 of block 2 is
    // row 205. Rows not held need no check, as they are read later anyway. When all match no reset
    // happens, so the selection survives.
    for (auto it = m_blocks.cbegin(); heldMatch && it != m_blocks.cend(); ++it) {
        for (qsizetype offset = 0; offset < it->size(); ++offset) {
            const qsizetype row = qsizetype(it.key()) * m_blockSize + offset;
            const SongRow* song = std::get_if<SongRow>(&it->at(offset));
            if (!song || row >= keys.size() || song->rowKey != keys[row]) {
                heldMatch = false;
                break;
            }
        }
    }
    if (!heldMatch)
        setRows({});
    const qsizetype n = std::min<qsizetype>(keys.size(), INT_MAX);
    spanRows(n);
    setHasMore(false);
    setTotal(total && *total != 0 ? *total : m_count);
    page = (m_count + pageSize - 1) / pageSize + 1;
}

void SongListSource::extendToTotal()
{
    // Only where every row can be read again by its page: block-shaped answers, no folder rows,
    // whole pages loaded so far.
    if (!m_extentIsTotal || m_extended || !m_canDrop || !m_hasMore || m_folderCount > 0 || pageSize <= 0
        || pageSize != m_blockSize || m_count % m_blockSize != 0 || m_total <= m_count || m_total > INT_MAX)
        return;
    beginInsertRows({}, m_count, int(m_total) - 1);
    m_count = int(m_total);
    m_extended = true;
    endInsertRows();
    // With 100 rows loaded and a total of 250, rows 100 to 249 were just added. The page moves
    // past the end and m_hasMore goes off, so block loads bring the data instead of fetchMore.
    page = (m_count + pageSize - 1) / pageSize + 1;
    setHasMore(false);
    emit countChanged();
}

// For rows already included in m_count, which countRows would count twice.
void SongListSource::noteDiscs(const QList<SongListItem>& rows)
{
    for (const SongListItem& item : rows)
        if (const SongRow* song = std::get_if<SongRow>(&item); song && song->discNumber && *song->discNumber > 0)
            m_discs.insert(*song->discNumber);
}

QCoro::Task<QList<SongListItem>> SongListSource::rowsInRange(int first, int n)
{
    first = std::max(0, first);
    const int end = std::min(m_count, first + std::max(0, n));
    QList<SongListItem> out;
    if (first >= end)
        co_return out;
    out.reserve(end - first);
    QPointer<SongListSource> self(this);
    // Rows 150 to 349 with blocks of 100 come from blocks 1, 2 and 3: 150 to 199, 200 to 299 and
    // 300 to 349.
    for (int block = first / m_blockSize; block * m_blockSize < end; ++block) {
        QList<SongListItem> rows;
        if (m_blocks.contains(block)) {
            rows = m_blocks.value(block);
        } else {
            const quint64 generation = m_generation;
            std::optional<SongPage> answer = co_await fetchSafely(m_fetcher, requestFor(block + 1, m_blockSize));
            if (!self)
                co_return out;
            if (answer)
                rows = answer->result.items;
            // The list may have been replaced, or the block stored by another load, during the
            // wait; then the answer serves this caller only and is not kept.
            if (answer && generation == m_generation && !m_blocks.contains(block)) {
                m_blocks[block] = rows.mid(0, std::max(0, std::min(int(rows.size()), m_count - block * m_blockSize)));
                touch(block);
            }
        }
        const int blockFirst = block * m_blockSize;
        for (int i = std::max(first, blockFirst); i < std::min(end, blockFirst + int(rows.size())); ++i)
            out << rows.at(i - blockFirst);
    }
    evictFarBlocks();
    co_return out;
}

QList<SongRow> SongListSource::heldSongs() const
{
    QList<int> blocks = m_blocks.keys();
    std::sort(blocks.begin(), blocks.end());
    QList<SongRow> out;
    for (int block : blocks)
        for (const SongListItem& item : m_blocks.value(block))
            if (const auto* song = std::get_if<SongRow>(&item))
                out << *song;
    return out;
}

// Gives the zero-based place of a row among the songs, or nothing for a folder row. With two
// leading folders, row 5 is song 3. Otherwise the folders before the row are counted: folder,
// song, folder, song puts row 3 at 3 - 2 = 1.
std::optional<int> SongListSource::songPosition(int row) const
{
    if (row < 0 || row >= m_count)
        return std::nullopt;
    if (const SongListItem* item = itemAt(row); item && std::holds_alternative<FolderRow>(*item))
        return std::nullopt;
    if (m_foldersArePrefix)
        return row >= m_folderCount ? std::optional<int>(row - m_folderCount) : std::nullopt;
    int folders = 0;
    for (int i = 0; i < row; ++i)
        if (const SongListItem* item = itemAt(i); item && std::holds_alternative<FolderRow>(*item))
            ++folders;
    return row - folders;
}

// Updates the first held row with this id, in list order, and tells the view about that row alone.
// False means no held row matched; a row that is not held is read from the loader when it is seen.
bool SongListSource::replaceSong(const SongRow& song)
{
    QList<int> blocks = m_blocks.keys();
    std::sort(blocks.begin(), blocks.end());
    for (int block : blocks) {
        QList<SongListItem>& rows = m_blocks[block];
        for (int i = 0; i < rows.size(); ++i) {
            const auto* row = std::get_if<SongRow>(&rows[i]);
            if (row && row->id == song.id) {
                rows[i] = song;
                const QModelIndex at = index(block * m_blockSize + i);
                emit dataChanged(at, at);
                return true;
            }
        }
    }
    return false;
}

void SongListSource::replaceSongs(QList<SongRow> songs)
{
    QList<SongListItem> rows;
    rows.reserve(songs.size());
    for (SongRow& song : songs)
        rows << SongListItem(std::move(song));
    replaceRows(std::move(rows));
}

void SongListSource::replaceRows(QList<SongListItem> rows)
{
    ++m_generation;   // a running next-page load would append after the wrong rows
    setLoadingMore(false);
    m_reloadingRows = false;
    setRows(std::move(rows));
    if (pageSize > 0)
        page = m_count / pageSize + 1;
    if (m_total < m_count)
        setTotal(m_count);
}

void SongListSource::setCurrentSongKey(const QString& key)
{
    if (key == m_currentSongKey)
        return;
    m_currentSongKey = key;
    emit currentSongKeyChanged();
    if (m_count > 0)
        emit dataChanged(index(0), index(m_count - 1), {IsCurrentRole, IsPlayingRole, LookRole});
}

void SongListSource::setPlaying(bool playing)
{
    if (playing == m_playing)
        return;
    m_playing = playing;
    emit playingChanged();
    // Without a current song no row shows as playing, so nothing needs a redraw.
    if (m_count > 0 && !m_currentSongKey.isEmpty())
        emit dataChanged(index(0), index(m_count - 1), {IsPlayingRole, LookRole});
}

void SongListSource::setTileContext(const SongTileContext& context)
{
    SongTileContext next = context;
    // The selection flag and the facts about the list belong to this object, so the caller's
    // values for them are replaced by the present ones.
    next.selecting = m_tileContext.selecting;
    next.showStarred = m_tileContext.showStarred;
    next.inAlbum = m_tileContext.inAlbum;
    next.inLocalList = m_tileContext.inLocalList;
    // Only these three fields count as a change; a further field supplied by callers needs a place
    // in this test.
    if (next.offlineMode == m_tileContext.offlineMode && next.tvMode == m_tileContext.tvMode
        && next.powerSaveMode == m_tileContext.powerSaveMode)
        return;
    m_tileContext = next;
    if (m_count > 0)
        emit dataChanged(index(0), index(m_count - 1), {LookRole});
}

void SongListSource::setSelection(bool selecting, const QList<int>& rows)
{
    // A set, because data() tests membership for each look it builds and the order of picking does
    // not matter there.
    QSet<int> selected(rows.begin(), rows.end());
    if (selecting == m_tileContext.selecting && selected == m_selectedRows)
        return;
    m_tileContext.selecting = selecting;
    m_selectedRows = std::move(selected);
    if (m_count > 0)
        emit dataChanged(index(0), index(m_count - 1), {LookRole});
}

void SongListSource::setTotal(qint64 total)
{
    if (total != m_total) {
        m_total = total;
        emit totalChanged();
    }
}

void SongListSource::setHasMore(bool more)
{
    if (more != m_hasMore) {
        m_hasMore = more;
        emit hasMoreChanged();
    }
}

void SongListSource::setLoadingMore(bool loading)
{
    if (loading != m_loadingMore) {
        m_loadingMore = loading;
        emit loadingMoreChanged();
    }
}

} // namespace velorin
