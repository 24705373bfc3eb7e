/*
 * Drives the TV song list around an inner SongListPageController, which holds the rows, the play
 * mode and the play calls. Added here are the focus moves between areas, the two play actions and
 * the automatic opening of the playing page. Both constructors end in connectSignals, which lowers
 * the shared player flag, watches it, and passes the inner controller's signals on as this
 * object's own.
 */
#include "pages/tv_song_list/tv_song_list_controller.h"

#include "app/router/app_router.h"
#include "app/shell/full_screen_player_flag.h"
#include "model/app_localizations.h"
#include "settings/global_settings.h"

#include <algorithm>

namespace velorin {

TvSongListEnvironment TvSongListEnvironment::programDefaults()
{
    TvSongListEnvironment env;
    env.autoOpenPlayingPage = [] { return GlobalSettings::instance().personalization.autoOpenPlayingPage; };
    env.openNowPlaying = [] { AppRouter::instance().pushNamed(QStringLiteral("nowPlaying")); };
    env.list = SongListPageEnvironment::programDefaults();
    return env;
}

TvSongListController::TvSongListController(QObject* parent)
    : QObject(parent)
    , m_env(TvSongListEnvironment::programDefaults())
    , m_list(new SongListPageController(this))
{
    connectSignals();
}

// The inner list is built from m_env.list, so m_env must stay declared before m_list: members are
// initialised in declaration order, whatever the order written here.
TvSongListController::TvSongListController(TvSongListEnvironment environment, QObject* parent)
    : QObject(parent)
    , m_env(std::move(environment))
    , m_list(new SongListPageController(PageInfo{}, m_env.list, this))
{
    connectSignals();
}

void TvSongListController::connectSignals()
{
    // The flag starts false here, so a play started from this page is what raises it.
    FullScreenPlayerFlag& flag = FullScreenPlayerFlag::instance();
    flag.setOpen(false);
    // The setting is asked at the moment the flag rises, so a changed preference counts from the
    // next start of playback. An embedded or off-screen page stays put, and an empty function in
    // the environment simply turns the feature off.
    connect(&flag, &FullScreenPlayerFlag::openChanged, this, [this, &flag] {
        if (flag.isOpen() && m_env.autoOpenPlayingPage && m_env.autoOpenPlayingPage() && m_fullPage && m_visible
            && m_env.openNowPlaying)
            m_env.openNowPlaying();
    });
    connect(m_list, &SongListPageController::pageInfoChanged, this, &TvSongListController::pageInfoChanged);
    connect(m_list, &SongListPageController::playModeChanged, this, &TvSongListController::playModeChanged);
    // New page info can change which mode applies, so startsOnPlayAll is announced again with it.
    connect(m_list, &SongListPageController::pageInfoChanged, this, &TvSongListController::playModeChanged);
}

void TvSongListController::setPageInfo(const QVariantMap& pageInfo)
{
    // No signal is emitted here; pageInfoChanged arrives from the inner controller through
    // connectSignals.
    m_list->setPageInfoMap(pageInfo);
}

void TvSongListController::setFullPage(bool fullPage)
{
    if (fullPage == m_fullPage)
        return;
    m_fullPage = fullPage;
    emit fullPageChanged();
}

void TvSongListController::setPageVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    emit pageVisibleChanged();
}

QString TvSongListController::playAllText()
{
    return appLocalizations().pick(QStringLiteral("Play All"), QStringLiteral("全部播放"));
}

QString TvSongListController::shufflePlayText()
{
    return appLocalizations().pick(QStringLiteral("Shuffle Play"), QStringLiteral("随机播放"));
}

// Side panel and button row exclude each other, since the panel shows only when the page is
// embedded. Embedded, Left from List gives SidePanel and Right leads back; on a full page, Up from
// List gives ButtonRow and Down leads back, while Left from List gives NoArea.
int TvSongListController::areaAfterKey(int area, int key) const
{
    switch (area) {
    case SidePanel:
        return key == Qt::Key_Right ? List : NoArea;
    case ButtonRow:
        if (key == Qt::Key_Down)
            return List;
        return key == Qt::Key_Left && showSidePanel() ? SidePanel : NoArea;
    case List:
        // an embedded list has nothing above it of its own: Up at its top does nothing
        if (key == Qt::Key_Up)
            return m_fullPage ? ButtonRow : Stay;
        if (key == Qt::Key_Left && showSidePanel())
            return SidePanel;
        return NoArea;
    default:
        return NoArea;
    }
}

// At 1920 × 1080 in landscape this is max(480, 540) = 540, and 1080 × 1920 in portrait gives 540
// too. Negative sizes end at 0.
qreal TvSongListController::sideCoverSide(qreal width, qreal height, bool landscape)
{
    return std::max<qreal>(0, landscape ? std::max(width / 4, height / 2) : std::max(width / 2, height / 4));
}

void TvSongListController::playAll()
{
    // The mode is switched first so that it is already in place when playAll starts the list.
    m_list->switchPlayMode(PlayMode::all);
    m_list->playAll();
}

void TvSongListController::shufflePlay()
{
    // Shuffling comes from the mode alone; the play call is the same as for Play All.
    m_list->switchPlayMode(PlayMode::shuffle);
    m_list->playAll();
}

void TvSongListController::selectRow(int row)
{
    m_list->tapRow(row);
}

} // namespace velorin
