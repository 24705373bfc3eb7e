#pragma once

#include "pages/home/home_model.h"
#include "pages/lists/song_list_controller.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace velorin {

class RunningBackgroundTasks;

// What the desktop home page reads and calls around it; the defaults are the program's own.
struct HomePageEnvironment {
    std::function<HomeModel*()> model;                     // the app-wide home model
    std::function<bool()> albumMode;                       // played rows hold albums, not songs
    std::function<void(const QString&)> push;              // a location of the shell's router
    std::function<void(const QString&)> pushNamed;         // a named route without parameters
    std::function<void(SongListController&, int)> play;    // plays the list from the row
    std::function<RunningBackgroundTasks*()> tasks;        // the running background tasks (a library copy among them)

    static HomePageEnvironment programDefaults();
};

// The decisions of the desktop home page: which sections show, the cards of each row, the
// daily grid, and what each tap does. The page only lays them out.
//
// Card rows ("recentAdded", "recentlyPlayed", "frequentlyPlayed", "random") are lists of
// { title, subtitle, cover }; the daily cells add nothing but the same keys.
class HomePageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A model of the page's own; none: the app-wide one.
    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QVariantList recentAdded READ recentAdded NOTIFY sectionsChanged)
    Q_PROPERTY(QVariantList recentlyPlayed READ recentlyPlayed NOTIFY sectionsChanged)
    Q_PROPERTY(QVariantList frequentlyPlayed READ frequentlyPlayed NOTIFY sectionsChanged)
    Q_PROPERTY(QVariantList random READ random NOTIFY sectionsChanged)
    Q_PROPERTY(QVariantList daily READ daily NOTIFY sectionsChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString refreshText READ refreshText CONSTANT)
    Q_PROPERTY(QString searchText READ searchText CONSTANT)
    Q_PROPERTY(QString noDataText READ noDataText CONSTANT)
    // A library copy runs while the page has nothing to show yet (the first copy): the page
    // says so where Recently Added stands, and its end shows the copy under way.
    Q_PROPERTY(bool copyingLibrary READ copyingLibrary NOTIFY copyingLibraryChanged)
    // What stands in place of an empty Recently Added: "No Data", or that the copy runs.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY copyingLibraryChanged)
    Q_PROPERTY(QString moreText READ moreText CONSTANT)
    Q_PROPERTY(QString recentAddedHeader READ recentAddedHeader CONSTANT)
    Q_PROPERTY(QString dailyHeader READ dailyHeader CONSTANT)
    Q_PROPERTY(QString recentlyPlayedHeader READ recentlyPlayedHeader CONSTANT)
    Q_PROPERTY(QString frequentlyPlayedHeader READ frequentlyPlayedHeader CONSTANT)
    Q_PROPERTY(QString randomHeader READ randomHeader CONSTANT)
public:
    // The daily grid: three rows of at most three 300-wide columns.
    static constexpr int kDailyRows = 3;
    static constexpr int kDailyMaxColumns = 3;
    static constexpr double kDailyColumnWidth = 300;
    static constexpr double kDailyCellHeight = 76.5;
    static constexpr double kDailySpacing = 16;

    explicit HomePageController(QObject* parent = nullptr);
    HomePageController(HomePageEnvironment environment, QObject* parent = nullptr);
    ~HomePageController() override;

    QObject* modelObject() const { return m_model; }
    void setModelObject(QObject* model);
    HomeModel* model() const { return m_model; }

    bool loading() const;
    QVariantList recentAdded() const { return m_recentAdded; }
    QVariantList recentlyPlayed() const { return m_recentlyPlayed; }
    QVariantList frequentlyPlayed() const { return m_frequentlyPlayed; }
    QVariantList random() const { return m_random; }
    // The first daily songs, as many as the widest grid shows.
    QVariantList daily() const { return m_daily; }

    static QString title();
    static QString refreshText();
    static QString searchText();
    static QString noDataText();
    static QString copyingLibraryText();
    bool copyingLibrary() const;
    QString emptyText() const { return copyingLibrary() ? copyingLibraryText() : noDataText(); }
    static QString moreText();
    static QString recentAddedHeader();
    static QString dailyHeader();
    static QString recentlyPlayedHeader();
    static QString frequentlyPlayedHeader();
    static QString randomHeader();

    // Columns of the daily grid for the available width: floor(w / 300), 1 to 3.
    Q_INVOKABLE static int dailyColumns(double width);
    // A daily cell: the columns share the width 16 apart; its width-to-height ratio is
    // width / columns / 76.5, a little under 76.5 high.
    Q_INVOKABLE static double dailyCellWidth(double width);
    Q_INVOKABLE static double dailyCellHeight(double width);

    // The refresh command; nothing while loads run.
    Q_INVOKABLE void refresh();
    // A card of a row: an album opens its songs, a song plays its row from there.
    Q_INVOKABLE void tapCard(const QString& row, int index);
    // A card's artist link: the album's artist, or the song's.
    Q_INVOKABLE void tapCardArtist(const QString& row, int index);
    Q_INVOKABLE void tapDaily(int index);
    Q_INVOKABLE void openDaily();
    Q_INVOKABLE void openSearch();
    Q_INVOKABLE void openQrScanner();

signals:
    void modelChanged();
    void loadingChanged();
    void sectionsChanged();
    void copyingLibraryChanged();

private:
    void rebuild();
    void readTasks();
    void playSongs(const QList<SongRow>& songs, const PageInfo& info, int index);

    HomePageEnvironment m_env;
    QPointer<HomeModel> m_model;
    bool m_ownModelSet = false;
    bool m_albumMode = false;
    QVariantList m_recentAdded;
    QVariantList m_recentlyPlayed;
    QVariantList m_frequentlyPlayed;
    QVariantList m_random;
    QVariantList m_daily;
    QPointer<SongListController> m_playList;
    QMetaObject::Connection m_changed;
    QMetaObject::Connection m_loading;
    // A library synchronisation is among the running background tasks.
    bool m_syncRunning = false;
};

} // namespace velorin
