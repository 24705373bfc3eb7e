#pragma once

#include "components/rows/song_tile_look.h"
#include "pages/lists/song_list_controller.h"
#include "server/search/keyword_search.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace velorin {

// What the search page calls around it; empty members take the program's own.
struct SearchPageHooks {
    KeywordSearch::CurrentServer currentServer;
    KeywordSearch::SearchCall search;
    std::function<void(const QString& location)> push;
    std::function<void(SongListController&, int row)> play;
    std::function<void(const ArtistRow&, std::optional<QString> pictureFile)> openArtist;
};
// The hooks every search page made from now on uses (tests put fakes here).
SearchPageHooks& searchPageHooks();

// The decisions of the search page: the search state of its keyword, the history while it has no
// keyword, the result sections and what a tap on an artist, an album or a song does.
class SearchResultPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // the keyword of the route; the title keeps it whatever a history chip searches
    Q_PROPERTY(QString routeKeyword READ routeKeyword WRITE setRouteKeyword NOTIFY routeKeywordChanged)
    // the keyword as last set, read at the start of each run
    Q_PROPERTY(QString keyword READ keyword NOTIFY stateChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY stateChanged)
    Q_PROPERTY(bool hasSearched READ hasSearched NOTIFY stateChanged)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY stateChanged)
    Q_PROPERTY(bool showHistory READ showHistory NOTIFY stateChanged)
    Q_PROPERTY(bool showNoData READ showNoData NOTIFY stateChanged)
    Q_PROPERTY(QStringList history READ history NOTIFY stateChanged)
    // { name, itemId, cover } and { title, subtitle, cover }; cover holds CoverImage's request
    Q_PROPERTY(QVariantList artists READ artists NOTIFY stateChanged)
    Q_PROPERTY(QVariantList albums READ albums NOTIFY stateChanged)
    Q_PROPERTY(SongListController* controller READ controller NOTIFY controllerChanged)
    Q_PROPERTY(SongListSource* songs READ songs NOTIFY controllerChanged)
    Q_PROPERTY(bool selectMode READ selectMode NOTIFY rowsChanged)
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY rowsChanged)
    // raised whenever the rows' looks may have changed (selection, current song, playing)
    Q_PROPERTY(int rowsRevision READ rowsRevision NOTIFY rowsChanged)
    Q_PROPERTY(QString titleText READ titleText CONSTANT)
    Q_PROPERTY(QString historyText READ historyText CONSTANT)
    Q_PROPERTY(QString clearText READ clearText CONSTANT)
    Q_PROPERTY(QString noDataText READ noDataText CONSTANT)
    Q_PROPERTY(QString artistsText READ artistsText CONSTANT)
    Q_PROPERTY(QString albumsText READ albumsText CONSTANT)
    Q_PROPERTY(QString songsText READ songsText CONSTANT)
    Q_PROPERTY(QString multiSelectText READ multiSelectText CONSTANT)
    Q_PROPERTY(QString finishedText READ finishedText CONSTANT)
    Q_PROPERTY(QString selectAllText READ selectAllText CONSTANT)
    // The multi-select bar's buttons: { key, icon }.
    Q_PROPERTY(QVariantList selectionButtons READ selectionButtons NOTIFY controllerChanged)
public:
    explicit SearchResultPageController(QObject* parent = nullptr);
    ~SearchResultPageController() override;

    QString routeKeyword() const { return m_routeKeyword; }
    void setRouteKeyword(const QString& keyword);
    QString keyword() const { return m_keyword; }
    bool isSearching() const { return m_search.isSearching(); }
    bool hasSearched() const { return m_search.hasSearched(); }
    bool hasResult() const { return m_search.result().has_value(); }
    bool showHistory() const;
    bool showNoData() const { return hasSearched() && !hasResult(); }
    QStringList history() const;
    QVariantList artists() const { return m_artistItems; }
    QVariantList albums() const { return m_albumItems; }
    SongListController* controller() const { return m_controller; }
    SongListSource* songs() const { return m_controller->source(); }
    bool selectMode() const { return m_controller->selectMode(); }
    bool allSelected() const { return m_controller->allSelected(); }
    int rowsRevision() const { return m_rowsRevision; }

    static QString titleText();
    static QString historyText();
    static QString clearText();
    static QString noDataText();
    static QString artistsText();
    static QString albumsText();
    static QString songsText();
    static QString multiSelectText();
    static QString finishedText();
    static QString selectAllText();
    // "year: 1971"; "year: Unknown" for 1970 and earlier.
    static QString albumSubTitle(qint64 year);
    // The "songs" route of an album.
    static PageInfo albumPageInfo(const AlbumRow& album);

    // After the page's first frame: searches the route keyword (nothing without one).
    Q_INVOKABLE void start();
    // The page waits under others without its items: the song rows far from its place are let go.
    Q_INVOKABLE void pageTakenDown();
    // A history chip: searches the entry at once; the history itself stays as it is.
    Q_INVOKABLE void searchHistoryEntry(const QString& entry);
    // A long press on a chip.
    Q_INVOKABLE void removeHistoryEntry(const QString& entry);
    Q_INVOKABLE void clearHistory();
    Q_INVOKABLE void tapArtist(int index);
    Q_INVOKABLE void tapAlbum(int index);
    // An album card's artist link.
    Q_INVOKABLE void tapAlbumArtist(int index);
    // Plays the result from the row, or toggles its selection in select mode.
    Q_INVOKABLE void tapSong(int row);
    // A loaded artist picture, for the palette of the artist page.
    Q_INVOKABLE void setArtistPicture(int index, const QString& file);
    Q_INVOKABLE velorin::SongTileLook lookAt(int row) const;
    // Multi-select on or off, with the page's action bar in the app-wide slot.
    Q_INVOKABLE void toggleSelectMode(QObject* bar = nullptr);
    Q_INVOKABLE void toggleSelectAll();
    QVariantList selectionButtons() const;
    // A button of the multi-select bar.
    Q_INVOKABLE void runSelectionAction(const QString& key);

    QCoro::Task<> runSearch();
    const KeywordSearch& search() const { return m_search; }

signals:
    void routeKeywordChanged();
    void stateChanged();
    void controllerChanged();
    void rowsChanged();

private:
    void applyResult();
    void makeController(const QString& id, std::optional<QList<SongListItem>> rows, SongPageFetcher fetcher);
    void leaveSelectMode();
    void bumpRows();

    SearchPageHooks m_hooks;
    QString m_routeKeyword;
    QString m_keyword;
    KeywordSearch m_search;
    SongListController* m_controller = nullptr;
    QList<std::optional<QString>> m_artistPictures;
    // the result's artists and albums as QML reads them, made once per result
    QVariantList m_artistItems;
    QVariantList m_albumItems;
    int m_rowsRevision = 0;
    QMetaObject::Connection m_historyChanged;
};

} // namespace velorin
