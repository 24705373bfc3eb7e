#pragma once

#include "pages/albums/album_filter_menu.h"
#include "pages/albums/album_grid_model.h"
#include "pages/albums/album_list_loader.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace velorin {

class PopupLayerController;

// What the albums page reads and calls around it; the defaults are the program's own.
struct AlbumsPageEnvironment {
    AlbumListLoader::Sources loader;
    // The current server's kind and direct mode; the genre and the text set are the page's.
    std::function<AlbumMenuContext()> menuContext;
    std::function<void(const QString&)> push;   // a location of the shell's router
    std::function<int()> currentYear;
    std::function<PopupLayerController*()> popupLayer;

    static AlbumsPageEnvironment programDefaults();
};

// The decisions of the desktop albums page: its title, which header controls show, the grid's
// columns, the rows (through its loader), the filter and sort menus and what a tap opens.
class AlbumsPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The route's genre ({ id, title } or a Genre's fields); set before `start`.
    Q_PROPERTY(QVariant genre READ genre WRITE setGenre NOTIFY genreChanged)
    Q_PROPERTY(QAbstractItemModel* albums READ albums CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY genreChanged)
    Q_PROPERTY(bool showSearch READ showSearch NOTIFY contextChanged)
    Q_PROPERTY(bool showFilter READ showFilter NOTIFY contextChanged)
    Q_PROPERTY(bool showSortCommand READ showSortCommand NOTIFY genreChanged)
    Q_PROPERTY(bool filterActive READ filterActive NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
    Q_PROPERTY(QString searchPlaceholder READ searchPlaceholder CONSTANT)
    Q_PROPERTY(QString sortText READ sortText CONSTANT)
public:
    static constexpr double kGridPadding = 16;
    static constexpr double kMinTile = 108;
    static constexpr double kColumnSpacing = 16;
    static constexpr double kRowSpacing = 8;
    static constexpr double kTextHeight = 44;
    static constexpr double kScrollThreshold = 50;

    explicit AlbumsPageController(QObject* parent = nullptr);
    AlbumsPageController(AlbumsPageEnvironment environment, QObject* parent = nullptr);
    ~AlbumsPageController() override;

    QVariant genre() const { return m_genre; }
    void setGenre(const QVariant& genre);
    QAbstractItemModel* albums() const { return m_grid.get(); }
    AlbumListLoader* loader() const { return m_loader.get(); }

    QString title() const;
    bool showSearch() const;
    bool showFilter() const;
    bool showSortCommand() const { return !hasGenre(); }
    bool filterActive() const;
    bool loading() const;
    bool failed() const;
    static QString searchPlaceholder();
    static QString sortText();

    // The grid for the scroll view's width W: floor((W - 32) / 108) columns, 16 apart.
    Q_INVOKABLE static int gridColumns(double width);
    Q_INVOKABLE static double tileWidth(double width);

    // The page came up: the loader is made for its genre and page 1 loads.
    Q_INVOKABLE void start();
    // Under other pages the loader lets go of the rows it can read again from the local mirror;
    // built again, the page reads them (AlbumListLoader::letGoRows, readRowsAgain).
    Q_INVOKABLE void pageTakenDown();
    Q_INVOKABLE void pageBroughtBack();
    Q_INVOKABLE void setSearchText(const QString& text);
    // The grid's scroll offset and its largest offset.
    Q_INVOKABLE void onScrolled(double offset, double maxOffset);
    Q_INVOKABLE void openAlbum(int index);
    // The card's artist link.
    Q_INVOKABLE void openArtist(int index);

    // Menu entries for the view: { key, text, enabled, checked }.
    Q_INVOKABLE QVariantList filterMenu() const;
    Q_INVOKABLE QVariantList sortMenu() const;
    // A filter-menu entry: Starred and Clear Filter apply at once, the others open their panel.
    Q_INVOKABLE void chooseFilterEntry(const QString& key);
    Q_INVOKABLE void chooseSortEntry(int index);
    // The choice panel of a filter-menu entry: its title and { label, mark, enabled } options.
    QString panelTitle(const QString& key) const;
    QList<AlbumMenuEntry> panelEntries(const QString& key) const;

signals:
    void genreChanged();
    void contextChanged();
    void stateChanged();

private:
    bool hasGenre() const;
    AlbumMenuContext context() const;
    QCoro::Task<> openPanel(QString key);

    AlbumsPageEnvironment m_env;
    QVariant m_genre;
    std::unique_ptr<AlbumListLoader> m_loader;
    std::unique_ptr<AlbumGridModel> m_grid;
};

} // namespace velorin
