#pragma once

#include "components/rows/song_tile_look.h"
#include "pages/lists/song_page_request.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace velorin {

// The paged rows of one song list, as the list view reads them. Pages are appended as the view
// reaches the end (canFetchMore/fetchMore); rows far from where the view looks are dropped and
// read again when the view comes back, so a list of 100,000 songs scrolls without holding them.
//
// Loads never overlap wrongly: a page-1 reload (search, filter, sort, a changed library)
// supersedes every running load and their answers are dropped; next-page loads run one at a
// time; every loading flag clears on every path.
class SongListSource : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its SongListController")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(qint64 total READ total NOTIFY totalChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY hasMoreChanged)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY loadingMoreChanged)
    // The last page load failed: the footer shows the error and retries when tapped.
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY loadFailedChanged)
    Q_PROPERTY(int songCount READ songCount NOTIFY countChanged)
    Q_PROPERTY(QString currentSongKey READ currentSongKey WRITE setCurrentSongKey NOTIFY currentSongKeyChanged)
    Q_PROPERTY(bool playing READ playing WRITE setPlaying NOTIFY playingChanged)
public:
    enum Role {
        KindRole = Qt::UserRole + 1,   // "song", "folder", or "pending" while a dropped row loads again
        TitleRole,                     // song title or folder name
        ArtistRole,                    // artist names joined with "/"
        AlbumRole,
        DurationRole,                  // whole seconds
        RowKeyRole,
        ItemIdRole,
        CoverArtIdRole,
        IsCurrentRole,                 // the now-playing song of this list's queue
        IsPlayingRole,                 // current and the player plays
        LookRole,                      // a song row's SongTileLook; none for other rows
    };
    Q_ENUM(Role)

    // Without initial rows the first page loads `firstLoadDelayMs` after construction.
    SongListSource(PageInfo pageInfo, std::optional<QList<SongListItem>> initialRows, SongPageFetcher fetcher,
                   std::function<void(LoadingState)> onStatus, QObject* parent = nullptr, int firstLoadDelayMs = 200);
    ~SongListSource() override;

    // ---- paging state ----
    PageInfo pageInfo;
    bool forceServer = false;
    int page = 1;         // the next page to load
    int pageSize = 100;   // 1000 for folders, 200 for genres; 0: every row at once
    QString keyword;
    std::optional<FilterItem> filter;

    qint64 total() const { return m_total; }
    bool hasMore() const { return m_hasMore; }
    bool loadingMore() const { return m_loadingMore; }
    bool loadFailed() const { return m_loadFailed; }
    bool loadingFirstPage() const { return m_loadingFirst; }
    int count() const { return m_count; }
    // Rows that are songs (sub-folders are not counted).
    int songCount() const { return m_count - m_folderCount; }

    // ---- QAbstractListModel ----
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // ---- loading ----
    // One page: the first (which clears the rows when it arrives) or the next. Answers whether a
    // result came back; a superseded load answers false and changes nothing.
    QCoro::Task<bool> loadPage(bool first);
    // Page 1 again with the current keyword, filter and sort, superseding running loads.
    Q_INVOKABLE void reloadFirstPage();
    // Every row loaded so far again in one request (page 1, size page × pageSize); the paging
    // position stays. An empty answer leaves the rows.
    QCoro::Task<> reloadLoadedRows();
    // The error indicator's retry: the next page again when rows are there, else a fresh start.
    QCoro::Task<bool> retryLoading();
    // retryLoading for the footer's tap.
    Q_INVOKABLE void retry();
    // One request for `size` rows from page 1 (random first when asked), not put into the rows.
    QCoro::Task<std::optional<SongPage>> fetchAll(int size, bool random);
    // Every row in one request: only the row keys where the loader can give them, else the
    // songs as read where the loader gives them so.
    QCoro::Task<std::optional<SongPage>> fetchWholeList();

    // ---- rows ----
    // The row when it is held; null when it was dropped (it loads again on access) or out of range.
    const SongListItem* itemAt(int row) const;
    // itemAt for a view that draws the row from it: a row let go is asked for again, as the
    // model's data does, and comes with dataChanged.
    const SongListItem* shownItemAt(int row) const;
    // The rows first … first + n − 1, reading dropped ones again; rows that cannot be read are left out.
    QCoro::Task<QList<SongListItem>> rowsInRange(int first, int n);
    // The held rows that are songs, in order (every song while nothing was dropped).
    QList<SongRow> heldSongs() const;
    bool holdsAllRows() const;
    // The position of a row among the song rows; none for a folder row or out of range.
    std::optional<int> songPosition(int row) const;
    // The row index of the song at a position among the songs.
    int rowOfSong(int songPosition) const { return songPosition + m_folderCount; }
    // Puts a changed song in the place of the first held row with its item id; false when none has it.
    bool replaceSong(const SongRow& song);
    // The rows become these songs (a whole queue's worth was read); the next page follows them.
    void replaceSongs(QList<SongRow> songs);
    void replaceRows(QList<SongListItem> rows);

    QString currentSongKey() const { return m_currentSongKey; }
    void setCurrentSongKey(const QString& key);
    bool playing() const { return m_playing; }
    void setPlaying(bool playing);

    // What every song row of this list shares in its look (multi-select, offline, TV and power
    // save); the row number, the current mark and the selection are the source's own.
    void setTileContext(const SongTileContext& context);
    SongTileContext tileContext() const { return m_tileContext; }
    // Multi-select mode and its selected rows, as the rows show them.
    void setSelection(bool selecting, const QList<int>& rows);

    // On: once a page answer gives the list's total, the list has that many rows at once; the
    // rows not read yet show as pending and are read by page when the view reaches them, so a
    // scroll bar spans the whole list and can be dragged anywhere. Off: pages append as the view
    // reaches the end. Only for lists whose rows can be read again by page and hold no folders.
    void setExtentIsTotal(bool on) { m_extentIsTotal = on; }
    // The rows past the loaded pages are in the list and read as they are reached.
    bool extendedToTotal() const { return m_extended; }
    // Rows dropped from memory can be read again by their page: the loader honours the paging
    // and the list holds no folders.
    bool readsAgainByPage() const { return m_canDrop && m_folderCount == 0 && pageSize > 0 && m_blockSize == pageSize; }
    // The songs of a whole-list read (every row, in order) become the list: the rows near the
    // top are held, the others are read again by page when the view reaches them. Only where
    // readsAgainByPage(); running loads are superseded.
    void holdWholeList(const QList<SongRow>& songs, std::optional<qint64> total, const std::optional<QString>& subtitle);
    // The same for a whole-list read of row keys only: the held rows stay when they are the
    // list's rows still (else every row is read again), the others are read by page when reached.
    void holdWholeListKeys(const QStringList& keys, std::optional<qint64> total);

    // Rows held at most before far ones are dropped (never fewer than three pages).
    void setHeldRowLimit(int rows) { m_heldRowLimit = rows; }
    // The list's page is not built: only the rows last looked at stay held (where the others can
    // be read again by page), so a page waiting under others keeps its place and little else.
    void holdOnlyRecentRows();
    // Loads of dropped rows that have been asked for and not answered yet.
    int pendingBlockLoads() const { return int(m_blockLoads.size()); }

signals:
    void countChanged();
    void totalChanged();
    void hasMoreChanged();
    void loadingMoreChanged();
    void loadFailedChanged();
    void currentSongKeyChanged();
    void playingChanged();
    // After the answer of a first page has replaced the rows.
    void firstPageLoaded();
    void pageSubTitleChanged();

private:
    SongPageRequest requestFor(int pageNumber, int size, bool random = false) const;
    int blockSize() const { return m_blockSize; }
    void setRows(QList<SongListItem> rows);
    void appendRows(QList<SongListItem> rows);
    void storeBlockRows(int firstRow, QList<SongListItem> rows);
    // Counts appended rows (after they were stored at m_count onwards).
    void countRows(const QList<SongListItem>& rows);
    void touch(int block) const;
    void evictFarBlocks() const;
    void evictBlocksOver(int maxBlocks) const;
    void requestBlock(int block) const;
    QCoro::Task<> loadBlock(int block, quint64 generation);
    void setTotal(qint64 total);
    void extendToTotal();
    // The list has n rows; those past the held ones are read by page when reached.
    void spanRows(qsizetype n);
    void noteDiscs(const QList<SongListItem>& rows);
    void setHasMore(bool more);
    void setLoadingMore(bool loading);
    void setLoadFailed(bool failed);
    void noteSubTitle(const std::optional<QString>& subtitle);
    // The answer is one page of the block size, so dropped rows can be read again by page.
    void noteAnswerShape(const SongPage& answer, int askedSize);

    SongPageFetcher m_fetcher;
    std::function<void(LoadingState)> m_onStatus;
    int m_blockSize = 100;
    mutable QHash<int, QList<SongListItem>> m_blocks;   // by block number
    mutable QList<int> m_recentBlocks;                  // least recently used first
    mutable QSet<int> m_blockLoads;
    int m_count = 0;
    int m_folderCount = 0;
    bool m_foldersArePrefix = true;
    bool m_canDrop = true;
    int m_heldRowLimit = 3000;
    bool m_extentIsTotal = false;
    bool m_extended = false;
    qint64 m_total = 0;
    bool m_hasMore = true;
    bool m_loadingMore = false;
    bool m_loadFailed = false;
    QSet<qint64> m_discs;   // the disc numbers of the rows counted so far
    bool m_loadingFirst = false;
    bool m_firstPageDone = false;
    bool m_reloadingRows = false;
    quint64 m_generation = 0;   // raised by every page-1 load; older answers are dropped
    QString m_currentSongKey;
    bool m_playing = false;
    SongTileContext m_tileContext;
    QSet<int> m_selectedRows;
};

// The page size of a list kind.
int defaultPageSize(const QString& kind);

} // namespace velorin
