#pragma once

#include "pages/songs/song_list_page_controller.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace velorin {

class FullScreenPlayerFlag;

// What the TV song-list page reads of the rest of the program; empty members take the program's own.
struct TvSongListEnvironment {
    std::function<bool()> autoOpenPlayingPage;   // the personalization setting
    std::function<void()> openNowPlaying;        // pushes the route "nowPlaying"
    SongListPageEnvironment list;                // the rows, the play call and the stored modes

    static TvSongListEnvironment programDefaults();
};

// The decisions of the TV form of the "songs" route: the list of the desktop page's controller,
// the side panel of an embedded page, the moves between its three focus areas, Play All and
// Shuffle Play, and opening the now-playing page by itself when playback starts from a full page.
class TvSongListController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap pageInfo READ pageInfo WRITE setPageInfo NOTIFY pageInfoChanged)
    // Shown as a route of its own, with a title and the button row; false when a page embeds it.
    Q_PROPERTY(bool fullPage READ fullPage WRITE setFullPage NOTIFY fullPageChanged)
    // Some of the page is on screen.
    Q_PROPERTY(bool pageVisible READ pageVisible WRITE setPageVisible NOTIFY pageVisibleChanged)
    Q_PROPERTY(velorin::SongListPageController* list READ list CONSTANT)
    Q_PROPERTY(bool showSidePanel READ showSidePanel NOTIFY fullPageChanged)
    Q_PROPERTY(bool showButtonRow READ fullPage NOTIFY fullPageChanged)
    // The side panel starts on "Play All" while the list plays in order, else on "Shuffle Play".
    Q_PROPERTY(bool startsOnPlayAll READ startsOnPlayAll NOTIFY playModeChanged)
    Q_PROPERTY(QString playAllText READ playAllText CONSTANT)
    Q_PROPERTY(QString shufflePlayText READ shufflePlayText CONSTANT)
public:
    // The three focus areas, left to right and top to bottom.
    // Stay: the key is taken and the focus stays.
    enum Area { Stay = -2, NoArea = -1, SidePanel = 0, ButtonRow, List };
    Q_ENUM(Area)

    explicit TvSongListController(QObject* parent = nullptr);
    explicit TvSongListController(TvSongListEnvironment environment, QObject* parent = nullptr);

    QVariantMap pageInfo() const { return m_list->pageInfoMap(); }
    void setPageInfo(const QVariantMap& pageInfo);
    bool fullPage() const { return m_fullPage; }
    void setFullPage(bool fullPage);
    bool pageVisible() const { return m_visible; }
    void setPageVisible(bool visible);
    SongListPageController* list() const { return m_list; }
    bool showSidePanel() const { return !m_fullPage; }
    bool startsOnPlayAll() const { return !m_list->shuffle(); }
    static QString playAllText();
    static QString shufflePlayText();

    // The area an arrow key moves to from `area` when the focused element did not move; NoArea
    // leaves the key to the enclosing page, Stay takes it.
    Q_INVOKABLE int areaAfterKey(int area, int key) const;
    // The side panel cover's side: in portrait the larger of half the width and a quarter of the
    // height, otherwise the larger of a quarter of the width and half the height.
    Q_INVOKABLE static qreal sideCoverSide(qreal width, qreal height, bool landscape);

    // Sets the list's play mode (stored for its kind), then plays the list from its start.
    Q_INVOKABLE void playAll();
    Q_INVOKABLE void shufflePlay();
    // Select on a row: plays from it, or toggles it in multi-select.
    Q_INVOKABLE void selectRow(int row);

signals:
    void pageInfoChanged();
    void fullPageChanged();
    void pageVisibleChanged();
    void playModeChanged();

private:
    void connectSignals();

    TvSongListEnvironment m_env;
    SongListPageController* m_list;
    bool m_fullPage = true;
    bool m_visible = false;
};

} // namespace velorin
