/*
 * Holds the state of the TV now-playing page: which entry and panel are current, how arrow and
 * back keys are answered, and when the page turns immersive. Key releases, seen by an event filter
 * on the page's window or passed to keyReleased(), restart an idle timer. When it runs out,
 * checkIdle() turns immersive mode on if the page is active and visible with no panel or popup
 * open; the next restart turns it off again. Visibility also drives the screen-awake request,
 * which the destructor releases before it closes the full-screen player.
 */
#include "pages/tv_now_playing/tv_now_playing_controller.h"

#include "app/shell/full_screen_player_flag.h"
#include "components/popup/popup_layer_controller.h"
#include "components/tv/tv_keys.h"
#include "model/app_localizations.h"
#include "pages/player_bar/player_rules.h"
#include "player/player_service.h"
#include "player/queue_control.h"

#include <QKeyEvent>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace velorin {
namespace {

QString pick(const char* en, const char* zh)
{
    return appLocalizations().pick(QString::fromUtf8(en), QString::fromUtf8(zh));
}

TvNowPlayingEnvironment withDefaults(TvNowPlayingEnvironment env)
{
    // Fills only the members left unset, so a caller can replace one dependency and keep the
    // program's own for the rest.
    const TvNowPlayingEnvironment program = TvNowPlayingEnvironment::programDefaults();
    if (!env.popupOpen)
        env.popupOpen = program.popupOpen;
    if (!env.closeFullScreenPlayer)
        env.closeFullScreenPlayer = program.closeFullScreenPlayer;
    if (!env.inhibitor)
        env.inhibitor = program.inhibitor;
    if (!env.clock)
        env.clock = program.clock;
    if (!env.player)
        env.player = program.player;
    return env;
}

// Returns a reference to the static pointer, so useClock() can assign through it. Null means the
// system clock.
const SteadyClock*& clockForNewPages()
{
    static const SteadyClock* clock = nullptr;
    return clock;
}

} // namespace

TvNowPlayingEnvironment TvNowPlayingEnvironment::programDefaults()
{
    TvNowPlayingEnvironment env;
    env.popupOpen = [] { return PopupLayer::instance().isOpen(); };
    env.closeFullScreenPlayer = [] { FullScreenPlayerFlag::instance().closeFullScreenPlayer(); };
    env.inhibitor = &ScreenAwakeInhibitor::instance();
    env.player = &PlayerService::instance();
    env.clock = clockForNewPages() ? clockForNewPages() : &SteadyClock::system();
    return env;
}

void TvNowPlayingEnvironment::useClock(const SteadyClock* clock)
{
    // Affects only environments built from now on. The pointer is stored without ownership, so the
    // clock must stay alive while new pages can still pick it up.
    clockForNewPages() = clock;
}

TvNowPlayingController::TvNowPlayingController(QObject* parent)
    : TvNowPlayingController(TvNowPlayingEnvironment{}, parent)
{
}

TvNowPlayingController::TvNowPlayingController(TvNowPlayingEnvironment environment, QObject* parent)
    : QObject(parent)
    , m_env(withDefaults(std::move(environment)))
    , m_clock(*m_env.clock)
    , m_keepAwake(m_env.inhibitor)
{
    m_idle.setSingleShot(true);
    m_idle.setInterval(kIdleTime);
    connect(&m_idle, &QTimer::timeout, this, &TvNowPlayingController::checkIdle);
    restartIdle();
    PlayerService& player = *m_env.player;
    // The signal connected below reports later changes only, so the item already current is read
    // here.
    if (const QueueControl* queue = player.queueController()) {
        if (const auto item = queue->currentItem())
            m_currentItem = QVariant::fromValue(*item);
    }
    connect(&player, &PlayerService::currentItemChanged, this, [this](const std::optional<QueueItem>& item) {
        m_currentItem = item ? QVariant::fromValue(*item) : QVariant();
        emit currentItemChanged();
    });
}

void TvNowPlayingController::watchKeysOf(QQuickItem* page)
{
    if (page != m_page) {
        // one watch per page: a lambda cannot be a unique connection
        disconnect(m_pageWindowWatch);
        // When the page moves to another window this calls back with the same page, which skips
        // this block and only moves the event filter.
        if (page)
            m_pageWindowWatch = connect(page, &QQuickItem::windowChanged, this, [this](QQuickWindow*) { watchKeysOf(m_page); });
    }
    m_page = page;
    QObject* window = page ? page->window() : nullptr;
    if (window == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = window;
    if (window)
        window->installEventFilter(this);
}

bool TvNowPlayingController::eventFilter(QObject* watched, QEvent* event)
{
    // Auto-repeat releases of a held key do not count as activity. The event is only observed: the
    // base implementation returns false, so it still reaches its receiver.
    if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
        restartIdle();
    return QObject::eventFilter(watched, event);
}

TvNowPlayingController::~TvNowPlayingController()
{
    m_idle.stop();
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_keepAwake.set(false);
    if (m_env.closeFullScreenPlayer)
        m_env.closeFullScreenPlayer();
}

QString TvNowPlayingController::similarSongsText() { return pick("Similar Songs", "相似歌曲"); }
QString TvNowPlayingController::playQueueText() { return pick("Play Queue", "播放列表"); }

void TvNowPlayingController::setEmbedded(bool embedded)
{
    if (embedded == m_embedded)
        return;
    m_embedded = embedded;
    emit embeddedChanged();
}

void TvNowPlayingController::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged();
}

bool TvNowPlayingController::popupOpen() const
{
    return m_env.popupOpen && m_env.popupOpen();
}

bool TvNowPlayingController::keyPressed(int key) const
{
    // The press is reported for the back key of an embedded page only; its release is what returns
    // ExitUp.
    return m_embedded && TvKeys::isBack(key);
}

int TvNowPlayingController::keyReleased(int key)
{
    // Comes first, so a key counts as activity whatever the result below.
    restartIdle();
    if (TvKeys::isBack(key) && m_embedded)
        return ExitUp;
    // Without a valid focused entry there is no row size to look up; this check also keeps the
    // index into kRowSizes in range.
    if (m_row < 0 || m_column < 0 || m_row > 2)
        return Unhandled;
    const int lastRow = 2;
    // A row of 5 entries has last column 4. Left in column 0, Right in the last column and Down in
    // row 2 return Handled, while Up in row 0 returns EnterPanel.
    const int lastColumn = kRowSizes[m_row] - 1;
    switch (key) {
    case Qt::Key_Up:
        return m_row == 0 ? EnterPanel : Unhandled;
    case Qt::Key_Down:
        return m_row == lastRow ? Handled : Unhandled;
    case Qt::Key_Left:
        return m_column == 0 ? Handled : Unhandled;
    case Qt::Key_Right:
        return m_column == lastColumn ? Handled : Unhandled;
    default:
        return Unhandled;
    }
}

int TvNowPlayingController::panelLeft(int key) const
{
    return key == Qt::Key_Up ? ExitUp : FocusFavourite;
}

void TvNowPlayingController::setFocusedEntry(int row, int column)
{
    if (row == m_row && column == m_column)
        return;
    m_row = row;
    m_column = column;
    emit focusedEntryChanged();
}

void TvNowPlayingController::showPanel(int index)
{
    if (index == m_panel)
        return;
    m_panel = index;
    emit panelChanged();
}

// Panel 0 means none is open. Toggling while the other panel shows switches straight to this one:
// from 2 to 1, then from 1 to 0.
void TvNowPlayingController::toggleSimilar() { showPanel(m_panel == 1 ? 0 : 1); }
void TvNowPlayingController::toggleQueue() { showPanel(m_panel == 2 ? 0 : 2); }

void TvNowPlayingController::setVisibleFraction(double fraction)
{
    // Any part on screen counts, so 0.01 is already visible.
    const bool visible = fraction > 0;
    // on the TV page the screen stays awake while the page shows, whatever the display setting says
    m_keepAwake.set(visible);
    if (visible != m_visible) {
        m_visible = visible;
        emit pageVisibleChanged();
    }
    if (visible)
        restartIdle();
    else
        m_idle.stop();
}

void TvNowPlayingController::setControlsHeight(qreal height)
{
    // The first positive height is kept; later values are ignored.
    if (m_controlsHeight > 0 || height <= 0 || qFuzzyCompare(height, m_controlsHeight))
        return;
    m_controlsHeight = height;
    emit controlsHeightChanged();
}

void TvNowPlayingController::setImmersive(bool on)
{
    if (on == m_immersive)
        return;
    // Emitted before the flag changes, so a directly connected listener still sees the old mode
    // here and the new one in the two signals below. It is sent on entering and on leaving.
    emit focusPlayPauseRequested();
    m_immersive = on;
    emit immersiveChanged();
    emit immersiveToggled(on);
}

void TvNowPlayingController::restartIdle()
{
    m_idle.stop();
    // Activity ends immersive mode only on an active page with no popup open; the timer restarts
    // either way.
    if (m_immersive && m_active && !popupOpen())
        setImmersive(false);
    m_idleSince = m_clock.now();
    // Passes the full time again because checkIdle() may have left a shorter interval in the
    // timer.
    m_idle.start(kIdleTime);
}

void TvNowPlayingController::checkIdle()
{
    const auto waited = m_clock.now() - m_idleSince;
    if (waited < kIdleTime) {
        // a coarse timer may wake a little early: wait out the rest
        if (m_idle.isActive() || waited < std::chrono::milliseconds(0))
            return;
        // Waits only for the remainder: waking 3 ms early starts the timer for another 3 ms.
        m_idle.start(std::max<std::chrono::milliseconds>(kIdleTime - waited, std::chrono::milliseconds(1)));
        return;
    }
    if (m_panel != 0 || !m_active || !m_visible || popupOpen())
        return;
    setImmersive(true);
}

QString TvNowPlayingController::clockText(double ms, bool known)
{
    // NaN and infinity are caught here because converting them to an integer is undefined.
    // Fractions of a millisecond are cut off, so 1999.7 becomes 1999.
    if (!known || !std::isfinite(ms))
        return QStringLiteral("00:00");
    return formatPlayTime(std::chrono::milliseconds(qint64(ms)));
}

} // namespace velorin
