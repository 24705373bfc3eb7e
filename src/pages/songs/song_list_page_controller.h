#pragma once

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
    Q_PROPERTY(QString pageTitle READ pageTitle NOTIFY pageInfoChanged)
    Q_PROPERTY(QString pageSubTitle READ pageSubTitle NOTIFY subTitleChanged)
    Q_PROPERTY(bool headerScrolledAway READ headerScrolledAway NOTIFY headerScrolledAwayChanged)
    Q_PROPERTY(QString title READ title NOTIFY headerScrolledAwayChanged)
    Q_PROPERTY(bool shuffle READ shuffle NOTIFY playModeChanged)
    Q_PROPERTY(QString playLabel READ playLabel NOTIFY playModeChanged)
    Q_PROPERTY(QString playModeIcon READ playModeIconName NOTIFY playModeChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY countChanged)
    Q_PROPERTY(bool canLocate READ canLocateList NOTIFY queueChanged)
    Q_PROPERTY(bool canSearch READ canSearch NOTIFY pageInfoChanged)
    Q_PROPERTY(bool canFilter READ canFilter NOTIFY pageInfoChanged)
    Q_PROPERTY(bool showSearchRow READ showSearchRow NOTIFY pageInfoChanged)
    Q_PROPERTY(QString searchPlaceholder READ searchPlaceholder CONSTANT)
    Q_PROPERTY(QString selectAllText READ selectAllText CONSTANT)
    Q_PROPERTY(QString finishedText READ finishedText CONSTANT)
    Q_PROPERTY(QString moreText READ moreText CONSTANT)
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
    QString listKey() const { return listKeyOf(m_pageInfo.type, m_pageInfo.id); }
    bool canLocateList() const;
    bool canSearch() const;
    bool canFilter() const;
    bool showSearchRow() const { return canSearch() || canFilter(); }
    static QString searchPlaceholder();
    static QString selectAllText();
    static QString finishedText();
    static QString moreText();

    // The outer scroll position, from the view.
    Q_INVOKABLE void setScrollOffset(qreal offset);
    // Row labels from 1: 999, 1.0k, 1.5m.
    Q_INVOKABLE static QString rowNumberText(int row);
    Q_INVOKABLE void playAll();
    Q_INVOKABLE void tapRow(int row);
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

signals:
    void pageInfoChanged();
    void subTitleChanged();
    void headerScrolledAwayChanged();
    void playModeChanged();
    void countChanged();
    void queueChanged();

private:
    void build();
    void applyKeyword();

    PageInfo m_pageInfo;
    SongListPageEnvironment m_env;
    SongListController* m_controller = nullptr;
    bool m_headerScrolledAway = false;
    QString m_searchText;
    QTimer m_searchDebounce;
    QMetaObject::Connection m_playerItem;
    QMetaObject::Connection m_playerPlaying;
};

} // namespace velorin
