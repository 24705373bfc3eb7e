/*
 * Holds what the now-playing page shows and refreshes it from player signals, settings events and
 * the full-screen flag. A new current item resets the lyric offset, swaps the lyric texts and
 * starts loading the cover. Each progress signal stores the position, which placeLyric combines
 * with the offset to place the lyric lines; an offset change reuses the stored position. Tab,
 * mode, rule and full-screen changes lead to updateKeepScreenAwake, which alone turns the awake
 * request on.
 */
#include "pages/now_playing/now_playing_model.h"

#include "app/shell/full_screen_player_flag.h"
#include "base/app_events.h"
#include "base/task.h"
#include "pages/player_bar/active_player.h"
#include "player/player_service.h"
#include "settings/global_settings.h"

#include <algorithm>

namespace velorin {

NowPlayingModel::NowPlayingModel(QObject* parent)
    : NowPlayingModel(PlayerService::instance(), appEventBus(), FullScreenPlayerFlag::instance(),
                      ScreenAwakeInhibitor::instance(), {}, parent)
{
}

NowPlayingModel::NowPlayingModel(PlayerService& player, EventBus& bus, FullScreenPlayerFlag& fullScreen,
                                 ScreenAwakeInhibitor& inhibitor, LyricOffsetAdjuster::StoreOffset store, QObject* parent)
    : QObject(parent)
    , m_player(player)
    , m_fullScreen(fullScreen)
    , m_adjuster(std::make_unique<LyricOffsetAdjuster>(player, std::move(store)))
    , m_keepAwake(&inhibitor)
{
    connect(&fullScreen, &FullScreenPlayerFlag::openChanged, this, &NowPlayingModel::updateKeepScreenAwake);
    connect(&player, &PlayerService::currentItemChanged, this, [this](const std::optional<QueueItem>& item) {
        updateDiscRotation();
        m_adjuster->resetFrom(item ? item->lyricOffset : 0);
        showLyricOf(item);
        spawn(m_cover.loadFor(item ? item->coverFile : std::nullopt), QStringLiteral("加载背景封面"));
    });
    // Every position reaches the lines here; the view only hears of a new current line.
    connect(&player, &PlayerService::progressChanged, this, [this](const PlaybackProgress& p) {
        m_positionMs = p.position.count();
        placeLyric();
    });
    connect(m_adjuster.get(), &LyricOffsetAdjuster::offsetChanged, this, &NowPlayingModel::placeLyric);
    // The signals report only later changes, so the item already playing is shown by hand here.
    const std::optional<QueueItem> current = player.queueController() ? player.queueController()->currentItem() : std::nullopt;
    showLyricOf(current);
    spawn(m_cover.loadFor(current ? current->coverFile : std::nullopt), QStringLiteral("加载背景封面"));
    // Read before placeLyric, so the lines start at the current position; with no player it stays
    // 0.
    if (PlayerBackend* p = activePlayerOrNone(player))
        m_positionMs = p->position().count();
    placeLyric();
    connect(&player, &PlayerService::playingChanged, this, [this] { updateDiscRotation(); });
    m_settings = bus.on<SettingsChangedEvent>(this, [this](const SettingsChangedEvent&) {
        updateDiscRotation();
        // squareCover reads the settings directly and shares this signal, so it is sent even when
        // the disc state stayed the same.
        emit discChanged();
    });
}

NowPlayingModel::~NowPlayingModel()
{
    // Cut first, so that no openChanged can turn the awake request on again after it is released
    // below.
    disconnect(&m_fullScreen, nullptr, this, nullptr);
    m_keepAwake.set(false);
}

void NowPlayingModel::showLyricOf(const std::optional<QueueItem>& item)
{
    // Exactly two entries are expected, the main text and the translation; with no item or another
    // count both texts are emptied, so the previous song's lyric does not stay.
    const bool has = item && item->lyricLines && item->lyricLines->size() == 2;
    m_lines.setMainText(has ? item->lyricLines->at(0) : QString());
    m_lines.setTranslationText(has ? item->lyricLines->at(1) : QString());
}

void NowPlayingModel::placeLyric()
{
    m_lines.setPosition(m_adjuster->readerPosition(double(m_positionMs)));
}

bool NowPlayingModel::squareCover() const
{
    return GlobalSettings::instance().theme.albumCoverStyle != AlbumCoverStyle::circle;
}

void NowPlayingModel::setThreeTabIndex(int index)
{
    index = std::clamp(index, 0, 2);
    if (index == m_threeTab)
        return;
    m_threeTab = index;
    emit tabsChanged();
    updateKeepScreenAwake();
}

void NowPlayingModel::setTwoTabIndex(int index)
{
    index = std::clamp(index, 0, 1);
    if (index == m_twoTab)
        return;
    m_twoTab = index;
    emit tabsChanged();
    updateKeepScreenAwake();
}

void NowPlayingModel::setTwoTabMode(bool on)
{
    if (on == m_twoTabMode)
        return;
    m_twoTabMode = on;
    emit twoTabModeChanged();
    // The active index now comes from the other set: with both indexes at 1, leaving two-tab mode
    // turns lyricsTabShown from true (last of 2) to false (second of 3).
    emit tabsChanged();
    updateKeepScreenAwake();
}

void NowPlayingModel::setActiveTabIndex(int index)
{
    if (m_twoTabMode)
        setTwoTabIndex(index);
    else
        setThreeTabIndex(index);
}

void NowPlayingModel::blockTabSwipe(bool dragging)
{
    // The flag is the opposite of dragging, so equal values mean a change: a drag starting while
    // swiping is enabled gets past this, a repeated start does not.
    if (dragging != m_tabSwipeEnabled)
        return;
    m_tabSwipeEnabled = !dragging;
    emit tabSwipeChanged();
}

bool NowPlayingModel::playerPlays() const
{
    const PlayerBackend* p = activePlayerOrNone(m_player);
    return p && p->isPlaying();
}

void NowPlayingModel::updateDiscRotation()
{
    const ThemeSettings& theme = GlobalSettings::instance().theme;
    bool turning = false;
    // Starts from the old value, so a circle disc that pauses gets turning false with atRest still
    // false, and keeps its angle.
    bool atRest = m_discAtRest;
    const bool square = theme.albumCoverStyle != AlbumCoverStyle::circle;
    if (theme.powerSaveMode || (square && m_squareRestsDisc)) {
        atRest = true;   // back to angle 0
    } else if (!square && playerPlays()) {
        turning = true;
        atRest = false;
    }   // otherwise it stops where it is
    if (turning == m_discTurning && atRest == m_discAtRest)
        return;
    m_discTurning = turning;
    m_discAtRest = atRest;
    emit discChanged();
}

void NowPlayingModel::setSquareRestsDisc(bool on)
{
    if (on == m_squareRestsDisc)
        return;
    m_squareRestsDisc = on;   // taken at the next evaluation of the rule
    emit discChanged();
}

void NowPlayingModel::setScreenAwakeRule(bool on)
{
    if (on == m_screenAwakeRule)
        return;
    m_screenAwakeRule = on;
    updateKeepScreenAwake();
    // Sent for the rule itself, even when the awake request stayed as it was.
    emit keepAwakeChanged();
}

void NowPlayingModel::updateKeepScreenAwake()
{
    const bool on = m_screenAwakeRule && m_fullScreen.isOpen() && lyricsTabShown();
    if (on == m_keepAwake.isOn())
        return;
    m_keepAwake.set(on);
    emit keepAwakeChanged();
}

} // namespace velorin
