#pragma once

#include "base/event_bus.h"
#include "database/artist_row.h"
#include "database/song_row.h"
#include "database/sql_filters.h"
#include "model/paged_result.h"
#include "pages/artists/artist_list_model.h"
#include "pages/library_tools/artist_song_finders.h"
#include "server/data/song_data.h"
#include "server/music_service.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace velorin {

// What the artists page reads and calls around it; the defaults are the program's own.
struct ArtistsPageEnvironment {
    std::function<std::shared_ptr<MusicService>()> currentServer;
    std::function<QCoro::Task<QList<ArtistRow>>(std::shared_ptr<MusicService>, QList<FilterItem>)> artists;
    std::function<QCoro::Task<PagedResult<SongRow>>(std::shared_ptr<MusicService>, int, SongsOptions)> songs;
    // Every song of an artist, for the duplicate marker (read only from the local library).
    ArtistSongOutlinesReader artistSongs;
    // A long press on a row: the artist's name to the clipboard, said with a toast.
    std::function<void(const QString&)> copyName;
    // Runs `call` after `ms`, unless `context` is gone by then.
    std::function<void(QObject* context, int ms, std::function<void()> call)> after;
    std::function<void(const ArtistRow&, std::optional<QString> coverFile)> openArtist;
    std::function<bool()> gridLayout;
    std::function<void(bool)> saveGridLayout;
    EventBus* bus = nullptr;

    static ArtistsPageEnvironment programDefaults();
};

// The decisions of the artists page: the rows and their index letters, the search and filter,
// the letter jump, and the song counts that rows fetch once, shortly after they first show.
//
// Every load carries a serial: an answer of a load that a later one superseded is dropped, so
// the newest load's rows stand, and the loading flag follows the newest load on every path.
class ArtistsPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel* artists READ artists CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QStringList indexLetters READ indexLetters NOTIFY rowsChanged)
    Q_PROPERTY(int count READ count NOTIFY rowsChanged)
    Q_PROPERTY(bool showSearch READ showSearch NOTIFY contextChanged)
    // "menu" (Subsonic, Navidrome, Plex), "favorite" (Jellyfin, Emby) or "" (Audio Station).
    Q_PROPERTY(QString filterControl READ filterControl NOTIFY contextChanged)
    // "filter_list" without a filter or with stars 0; "star_half" for 1 to 4; "star" for 5 or favourites.
    Q_PROPERTY(QString filterGlyph READ filterGlyph NOTIFY filterChanged)
    Q_PROPERTY(bool favoriteOn READ favoriteOn NOTIFY filterChanged)
    Q_PROPERTY(bool grid READ grid NOTIFY gridChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString searchPlaceholder READ searchPlaceholder CONSTANT)
    Q_PROPERTY(QString layoutText READ layoutText CONSTANT)
public:
    static constexpr int kDetailDelayMs = 500;
    static constexpr int kSearchDelayMs = 500;
    static constexpr double kJumpGap = 60;

    explicit ArtistsPageController(QObject* parent = nullptr);
    ArtistsPageController(ArtistsPageEnvironment environment, QObject* parent = nullptr);
    ~ArtistsPageController() override;

    QAbstractItemModel* artists() const { return m_model; }
    const QList<ArtistRow>& rows() const { return m_model->rows(); }
    int count() const { return int(m_model->rows().size()); }
    bool loading() const { return m_loading; }
    QStringList indexLetters() const;
    bool showSearch() const;
    QString filterControl() const;
    QString filterGlyph() const;
    bool favoriteOn() const;
    bool grid() const { return m_grid; }
    static QString title();
    static QString searchPlaceholder();
    static QString layoutText();
    const std::optional<FilterItem>& filter() const { return m_filter; }
    // Rows that asked for their details (song count and, with a local library, the duplicate
    // marker), and that have them.
    bool detailsLoaded(int row) const { return m_loaded.contains(row); }

    // Distinct letters, by code unit: "#" before "A".
    static QStringList lettersOf(const QList<ArtistRow>& rows);
    // The first row of a letter, 0 when none has it.
    static int firstRowOf(const QList<ArtistRow>& rows, const QString& letter);
    // The grid's columns and tile width for the available width.
    Q_INVOKABLE static int gridColumns(double width);
    Q_INVOKABLE static double tileWidth(double width);

    Q_INVOKABLE void start();
    QCoro::Task<> loadArtists();
    // The page waits under others without its items: its rows go where the local mirror holds
    // them (not in direct mode), while the search text, the filter and the details the rows
    // fetched stay, to bring the page back as it was.
    Q_INVOKABLE void pageTakenDown();
    // The page is built again: the rows are read again from the mirror, each with its details.
    Q_INVOKABLE void pageBroughtBack();
    // The rows were let go under other pages and are not read again yet.
    bool rowsLetGo() const { return m_letGo; }
    Q_INVOKABLE void setSearchText(const QString& text);
    // The rows from `first` to `last` are displayed. A row fetches its details once, 500 ms after
    // it first shows, when it is still displayed then; a row scrolled away waits for its next showing.
    Q_INVOKABLE void showRows(int first, int last);
    // The view scrolled or resized: the rows it displays, from its offset below the header.
    Q_INVOKABLE void viewportChanged(double offset, double viewHeight, double rowHeight, double headerHeight,
                                     int columns = 1);
    // The list's content offset that puts the first row of the letter 60 px below the top; the
    // rows have one height, after a header of `headerHeight`. In the grid a row holds `columns`.
    Q_INVOKABLE double jumpOffset(const QString& letter, double rowHeight, double headerHeight, int columns = 1) const;
    Q_INVOKABLE void openArtist(int index);
    // A long press on a row of the list.
    Q_INVOKABLE void copyArtistName(int index);
    Q_INVOKABLE void coverLoaded(int index, const QString& file);
    Q_INVOKABLE void toggleGrid();
    Q_INVOKABLE void toggleFavorite();
    // { key, text, enabled, glyph }: "starred", "title", "stars0".."stars5", "clear".
    Q_INVOKABLE QVariantList filterMenu() const;
    Q_INVOKABLE void chooseFilter(const QString& key);

signals:
    void loadingChanged();
    void rowsChanged();
    void contextChanged();
    void filterChanged();
    void gridChanged();

private:
    // What a row fetched after it first showed.
    struct RowDetails {
        std::optional<qint64> songCount;
        bool hasDuplicates = false;
    };

    QCoro::Task<> loadRowDetails(int row, quint64 serial);
    void setLoading(bool loading);
    bool readsAgainLocally() const;
    // Rows read again after the page came back take the details they had, and fetch them no more.
    void takeKeptDetails(QList<ArtistRow>& rows);

    ArtistsPageEnvironment m_env;
    ArtistListModel* m_model;
    bool m_loading = false;
    bool m_grid = false;
    std::optional<FilterItem> m_filter;
    QString m_searchText;
    QTimer m_searchDelay;
    quint64 m_serial = 0;                 // the newest load
    QSet<int> m_scheduled;                // rows waiting for their details, or having them, in this load
    int m_shownFirst = 0;                 // the rows displayed last
    int m_shownLast = -1;
    QSet<int> m_loaded;
    QHash<int, QString> m_coverFiles;
    bool m_letGo = false;
    QHash<QString, RowDetails> m_keptDetails;   // by item id, while the rows are let go
    Subscription m_itemChanged;
    Subscription m_songsDeleted;
};

} // namespace velorin
