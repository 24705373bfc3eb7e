#pragma once

#include "components/rows/song_tile_look.h"
#include "database/album_row.h"
#include "database/song_list_row.h"
#include "pages/lists/list_filters.h"
#include "pages/lists/list_rules.h"
#include "pages/lists/play_list.h"
#include "pages/lists/song_list_controller.h"

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace velorin {

// What the song-list page reads of the rest of the program; the defaults are the program's own.
struct SongListPageEnvironment {
    std::function<PlayModeSettings&()> playModes;
    std::function<void()> savePlayModes;
    std::function<std::optional<ListServer>()> server;
    std::function<QString()> queueId;            // the play queue's id, "" without one
    std::function<QString()> currentSongKey;     // the now-playing item's row key, "" without one
    std::function<void(SongListController&, std::optional<int>)> play;
    SongPageFetcher fetcher;
    int firstLoadDelayMs = 200;
    std::function<SortTypeSettings&()> sortTypes;
    std::function<void()> saveSortTypes;
    std::function<int()> currentYear;
    // Offline, TV and power-save mode as the rows show them.
    std::function<SongTileContext()> tileContext;
    // The album of an album list (asking the server when forced); none when it is not there.
    std::function<QCoro::Task<std::optional<AlbumRow>>(QString albumId, bool force)> albumDetail;
    // Sends an album rating on the server's own scale; answers whether the server took it.
    std::function<QCoro::Task<bool>(QString albumItemId, int rating)> rateAlbum;
    // Stars or unstars an album on the server; answers whether the server took it.
    std::function<QCoro::Task<bool>(QString albumItemId, bool star)> starAlbum;

    static SongListPageEnvironment programDefaults();
};

// The decisions of the "songs" route page: its title, the pinned play bar, locate, the
// play-mode switch, the in-list search and what a row tap does. QML only renders them.
class SongListPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap pageInfo READ pageInfoMap WRITE setPageInfoMap NOTIFY pageInfoChanged)
    Q_PROPERTY(SongListController* controller READ controller NOTIFY pageInfoChanged)
    Q_PROPERTY(SongListSource* source READ source NOTIFY pageInfoChanged)
    // Follows a new name of the playlist.
    Q_PROPERTY(QString pageTitle READ pageTitle NOTIFY pageTitleChanged)
    Q_PROPERTY(QString pageSubTitle READ pageSubTitle NOTIFY subTitleChanged)
    Q_PROPERTY(bool headerScrolledAway READ headerScrolledAway NOTIFY headerScrolledAwayChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(bool shuffle READ shuffle NOTIFY playModeChanged)
    Q_PROPERTY(QString playLabel READ playLabel NOTIFY playModeChanged)
    Q_PROPERTY(QString playModeIcon READ playModeIconName NOTIFY playModeChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY countChanged)
    // The header's cover: the album cover of the first song row (a CoverImage request); empty without one.
    Q_PROPERTY(QVariantMap headerCover READ headerCover NOTIFY countChanged)
    Q_PROPERTY(bool canLocate READ canLocateList NOTIFY queueChanged)
    Q_PROPERTY(bool canSearch READ canSearch NOTIFY pageInfoChanged)
    Q_PROPERTY(bool canFilter READ canFilter NOTIFY pageInfoChanged)
    Q_PROPERTY(bool showSearchRow READ showSearchRow NOTIFY pageInfoChanged)
    Q_PROPERTY(QString searchPlaceholder READ searchPlaceholder CONSTANT)
    Q_PROPERTY(QString selectAllText READ selectAllText CONSTANT)
    Q_PROPERTY(QString finishedText READ finishedText CONSTANT)
    // The titled header of a list inside another page (a genre's songs).
    Q_PROPERTY(QString multiSelectText READ multiSelectText CONSTANT)
    Q_PROPERTY(QString songsText READ songsText CONSTANT)
    Q_PROPERTY(QString moreText READ moreText CONSTANT)
    // The list header's height; the title switches once it has scrolled away.
    Q_PROPERTY(qreal headerHeight READ headerHeight WRITE setHeaderHeight NOTIFY headerHeightChanged)
    Q_PROPERTY(bool filterActive READ filterActive NOTIFY filterChanged)
    Q_PROPERTY(bool showRating READ showRating NOTIFY albumChanged)
    Q_PROPERTY(double ratingStars READ ratingStars NOTIFY albumChanged)
    Q_PROPERTY(bool halfStars READ halfStars NOTIFY albumChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY albumChanged)
    // Rows of a plain playlist offer "Remove" in their song menu.
    Q_PROPERTY(bool inPlaylist READ inPlaylist NOTIFY pageInfoChanged)
    // The multi-select bar's buttons: { key, icon }.
    Q_PROPERTY(QVariantList selectionButtons READ selectionButtons NOTIFY pageInfoChanged)
public:
    // The header's height: the title switches to the list's own once it has scrolled away.
    static constexpr qreal kHeaderHeight = 152;
    static constexpr int kSearchDebounceMs = 500;

    explicit SongListPageController(QObject* parent = nullptr);
    SongListPageController(PageInfo pageInfo, SongListPageEnvironment environment, QObject* parent = nullptr);
    ~SongListPageController() override;

    QVariantMap pageInfoMap() const { return m_pageInfo.toJson(); }
    void setPageInfoMap(const QVariantMap& map);
    const PageInfo& pageInfo() const { return m_pageInfo; }
    SongListController* controller() const { return m_controller; }
    SongListSource* source() const { return m_controller ? m_controller->source() : nullptr; }

    QString pageTitle() const { return m_pageInfo.pageTitle; }
    QString pageSubTitle() const;
    bool headerScrolledAway() const { return m_headerScrolledAway; }
    // "Folders" for folder lists, else "Playlist", until the header has scrolled away.
    QString title() const;
    static QString headerTitle(const PageInfo& pageInfo, bool scrolledAway);

    bool shuffle() const;
    QString playLabel() const;
    QString playModeIconName() const;
    // " (Total N)": for folder lists the songs loaded, else the list's total.
    QString countText() const;
    QVariantMap headerCover() const;
    QString listKey() const { return listKeyOf(m_pageInfo.type, m_pageInfo.id); }
    bool canLocateList() const;
    bool canSearch() const;
    bool canFilter() const;
    bool showSearchRow() const { return canSearch() || canFilter(); }
    static QString searchPlaceholder();
    static QString selectAllText();
    static QString finishedText();
    static QString multiSelectText();
    static QString songsText();
    static QString moreText();

    qreal headerHeight() const { return m_headerHeight; }
    void setHeaderHeight(qreal height);

    // The outer scroll position, from the view.
    Q_INVOKABLE void setScrollOffset(qreal offset);
    // The page waits under others without its items: the rows far from its place are let go.
    Q_INVOKABLE void pageTakenDown();
    Q_INVOKABLE void playAll();
    // A click on a row; Ctrl and Shift (Qt::KeyboardModifiers) select as desktop lists do.
    Q_INVOKABLE void tapRow(int row, int modifiers = 0);
    // Flips between shuffle and all, from the stored mode of the list kind.
    Q_INVOKABLE void togglePlayMode();
    Q_INVOKABLE void switchPlayMode(PlayMode mode);
    // The row to jump to; -1 when there is nothing to locate.
    Q_INVOKABLE int locate();
    // The search field changed: the list reloads 500 ms after the last change.
    Q_INVOKABLE void setSearchText(const QString& text);
    QString searchText() const { return m_searchText; }
    // The player's queue or current song changed.
    Q_INVOKABLE void refreshCurrentSong();

    // ---- filter and sort ----
    bool filterActive() const;
    // The filter button's menu: { label, enabled, action, picker } in order.
    Q_INVOKABLE QVariantList filterMenu() const;
    // A menu item without a picker sets or clears the filter at once.
    Q_INVOKABLE void chooseFilterMenu(int action);
    // The picker of a menu item: { title, options: [{ label, mark, value }] }; empty for others.
    Q_INVOKABLE QVariantMap filterPicker(int action) const;
    Q_INVOKABLE void choosePickerOption(int action, int index);
    // The "More" menu: { key, label, enabled }.
    Q_INVOKABLE QVariantList listMenu() const;
    Q_INVOKABLE QVariantMap sortPicker() const;
    // Stores the chosen order for the list kind and reloads; the order in force changes nothing.
    Q_INVOKABLE void chooseSort(int index);
    // Runs a "More" menu entry by its key (the pickers are opened by the view).
    Q_INVOKABLE void runListMenuAction(const QString& key);
    QCoro::Task<> listMenuActionRun(QString key);
    // "Refresh Now": the list (and an album list's album) read again from the server.
    QCoro::Task<> refreshList();
    // The "Daily Recommended Quantity" picker and its choice.
    Q_INVOKABLE QVariantMap dailyCountPicker() const;
    Q_INVOKABLE void chooseDailyCount(int index);
    // The album favourite toggle of the menu.
    QCoro::Task<> toggleAlbumFavorite();
    // Asks, deletes the playlist on the server and leaves the page.
    QCoro::Task<> deletePlaylistRun();
    QCoro::Task<> deletePlaylistAndLeave();
    QCoro::Task<> exportPlaylistRun();
    // The song menu of a row closed with `action`; only "removeFromSongList" is the list's own.
    // `row` and `itemId` are the row's when the menu opened: the rows may have been read again
    // since, so the song is looked for by its id when the row holds another now.
    Q_INVOKABLE bool songMenuAction(const QString& action, int row, const QString& itemId);
    // A button of the multi-select bar.
    Q_INVOKABLE void runSelectionAction(const QString& key);
    bool inPlaylist() const;
    QVariantList selectionButtons() const;
    // "Download All": every song of the list into the download settings panel.
    Q_INVOKABLE void downloadAll();
    QCoro::Task<> downloadAllSongs();
    // Every row of the list, read in one page under the loading overlay; none without a source.
    QCoro::Task<std::optional<QList<SongRow>>> wholeListSongs();

    // ---- album rating ----
    const std::optional<AlbumRow>& album() const { return m_album; }
    // Stars under the title: album lists whose album is loaded, on Subsonic, Navidrome and Plex.
    bool showRating() const;
    double ratingStars() const;
    // Ten-point servers take half stars.
    bool halfStars() const;
    bool busy() const { return m_busy; }
    // Sends the chosen stars; the stars show the choice at once and come back if it fails.
    Q_INVOKABLE void rateAlbum(double stars);
    QCoro::Task<> rateAlbumTask(double stars);
    QCoro::Task<> loadAlbum(bool force);

signals:
    void pageInfoChanged();
    void subTitleChanged();
    void headerScrolledAwayChanged();
    void pageTitleChanged();
    void titleChanged();
    void playModeChanged();
    void countChanged();
    void queueChanged();
    void filterChanged();
    void albumChanged();
    void headerHeightChanged();
    // The in-list search was cleared by a refresh; the field empties.
    void searchCleared();

private:
    void build();
    // A playlist of this page got a new name.
    void followPlaylist(const SongListRow& playlist);
    void applyKeyword();
    void applyFilter(std::optional<FilterItem> filter);
    int ratingScaleOfServer() const;
    std::optional<SortType> currentSort() const;

    PageInfo m_pageInfo;
    SongListPageEnvironment m_env;
    SongListController* m_controller = nullptr;
    bool m_headerScrolledAway = false;
    qreal m_headerHeight = kHeaderHeight;
    qreal m_scrollOffset = 0;
    QString m_searchText;
    QTimer m_searchDebounce;
    Subscription m_playlistChanged;
    QMetaObject::Connection m_playerItem;
    QMetaObject::Connection m_playerPlaying;
    std::optional<AlbumRow> m_album;
    bool m_busy = false;
    quint64 m_albumRequest = 0;   // a newer album request drops the answers of older ones
};

} // namespace velorin
