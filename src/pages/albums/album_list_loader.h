#pragma once

#include "base/event_bus.h"
#include "database/album_row.h"
#include "database/sql_filters.h"
#include "model/paged_result.h"
#include "server/data/album_data.h"
#include "server/music_service.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace velorin {

// The rows of an albums page, loaded 100 at a time: page 1 at the start and after a change of
// the filter, the search text (500 ms after the last change) or the order; the next page when
// the grid nears its end. Albums changed elsewhere are replaced in place.
//
// A page-1 load supersedes one still running, whose answer is then dropped; a next-page load
// is not started while another load runs. The loading flag clears on every path.
//
// With a genre only the genre reaches the server, ordered by name; the database cannot answer
// for a genre (its rows carry none), so a server that fails shows its error, not the library.
class AlbumListLoader : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the albums page's C++ side.")
    Q_PROPERTY(int count READ count NOTIFY rowsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
public:
    static constexpr int kPageSize = 100;
    static constexpr int kSearchDelayMs = 500;

    using FetchPage = std::function<QCoro::Task<PagedResult<AlbumRow>>(std::shared_ptr<MusicService>, AlbumsOptions)>;
    struct Sources {
        std::function<std::shared_ptr<MusicService>()> currentServer;
        FetchPage albums;        // the library's page: the server, else the database
        FetchPage serverAlbums;  // the server alone; failures are raised
        std::function<SortType()> albumSort;
        std::function<void(SortType)> saveAlbumSort; // into the settings and the store
        EventBus* bus = nullptr;
    };
    static Sources programSources();

    // `genreId`: the genre page's albums; none for the whole library. `tv`: the TV form, which
    // sends no filter of its own and no keyword.
    explicit AlbumListLoader(Sources sources, std::optional<QString> genreId = std::nullopt, bool tv = false,
                             QObject* parent = nullptr);

    const QList<AlbumRow>& rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }
    int page() const { return m_page; }
    bool loading() const { return m_loading; }
    bool hasMore() const { return m_hasMore; }
    bool failed() const { return m_failed; }
    QString errorText() const { return m_errorText; }

    const std::optional<FilterItem>& activeFilter() const { return m_filter; }
    QString searchText() const { return m_searchText; }
    std::optional<QString> genreId() const { return m_genreId; }

    // Loads page `page` (1: anew). Does nothing without a current server.
    QCoro::Task<> loadAlbumPage(int page = 1);
    // The grid's scroll: near the end (offset + threshold reaches the extent) loads the next page.
    Q_INVOKABLE void onScrolled(double offset, double maxExtent);
    // Restarts the delayed search, which loads page 1 with the text it then finds.
    Q_INVOKABLE void setSearchText(const QString& text);
    // Replaces the active filter (none clears it) and loads page 1 at once.
    void setActiveFilter(std::optional<FilterItem> filter);
    Q_INVOKABLE void reload();
    // A new album order: stored, then page 1 again; the current order changes nothing. True
    // when it was new.
    bool chooseAlbumSort(SortType sort);

    // The page waits under others without its items: the rows go where the local mirror holds
    // them (not for a genre, whose albums only the server lists, nor in direct mode); the
    // filter, the search text and how many pages were loaded stay.
    void letGoRows();
    // The rows let go are read again from the mirror, as many pages as there were, in one read.
    void readRowsAgain();
    bool rowsLetGo() const { return m_letGoPages > 0; }

signals:
    void rowsChanged();
    void stateChanged();

private:
    // Loads `pages` pages from `page` on in one request.
    QCoro::Task<> runLoad(int page, int generation, int pages = 1);
    void onAlbumChanged(const AlbumRow& album);
    double threshold() const { return m_tv ? 200.0 : 50.0; }

    Sources m_sources;
    std::optional<QString> m_genreId;
    bool m_tv = false;
    QList<AlbumRow> m_rows;
    int m_page = 1;
    bool m_hasMore = true;
    bool m_loading = false;
    bool m_failed = false;
    QString m_errorText;
    std::optional<FilterItem> m_filter;
    QString m_searchText;
    int m_generation = 0;
    int m_letGoPages = 0;   // the pages loaded before the rows were let go; 0 while they are held
    QTimer m_searchDelay;
    Subscription m_itemChanged;
};

} // namespace velorin
