/*
 * Keeps a seek bar's preview apart from playback: Left and Right change only m_pending, a signed
 * number of seconds added to the last reported position. Progress events replace that base, so a
 * pending preview moves along with playback. commit() turns the preview into a seek, while
 * seekTo() takes an absolute position. Both look up the active player at the moment of the call
 * and run the seek as a spawned task.
 */
#include "pages/tv_now_playing/tv_seek_bar_state.h"

#include "base/task.h"
#include "components/tv/tv_keys.h"
#include "pages/player_bar/active_player.h"
#include "pages/tv_now_playing/tv_now_playing_controller.h"
#include "player/player_backend.h"
#include "player/player_service.h"

#include <algorithm>

namespace velorin {

using std::chrono::milliseconds;

TvSeekBarState::TvSeekBarState(QObject* parent) : TvSeekBarState(PlayerService::instance(), parent) {}

TvSeekBarState::TvSeekBarState(PlayerService& player, QObject* parent) : QObject(parent), m_player(player)
{
    // Gives the bar a position and length before the first progress event arrives; the buffered
    // amount starts at zero.
    if (PlayerBackend* p = activePlayerOrNone(player))
        m_progress = {p->position(), milliseconds(0), p->duration()};
    connect(&player, &PlayerService::progressChanged, this, [this](const PlaybackProgress& progress) {
        m_progress = progress;
        emit progressChanged();
    });
    connect(&player, &PlayerService::trackCompleted, this, [this](bool) {
        if (m_pending == 0)
            return;
        m_pending = 0;
        emit progressChanged();
    });
}

void TvSeekBarState::setFocused(bool focused)
{
    if (focused == m_focused)
        return;
    m_focused = focused;
    // The preview is dropped before focusedChanged goes out, so its handlers already read the
    // unshifted position.
    if (!focused && m_pending != 0) {
        m_pending = 0;
        emit progressChanged();
    }
    emit focusedChanged();
}

double TvSeekBarState::previewMs() const
{
    // At 9000 ms of a 10000 ms song, a pending 2 gives 11000, which is clamped to 10000. The inner
    // max keeps the upper bound from falling below the lower one, which std::clamp does not allow.
    const double wanted = positionMs() + m_pending * 1000.0;
    return std::clamp(wanted, 0.0, std::max(0.0, durationMs()));
}

QString TvSeekBarState::previewText() const { return TvNowPlayingController::clockText(previewMs()); }
QString TvSeekBarState::durationText() const { return TvNowPlayingController::clockText(durationMs()); }

bool TvSeekBarState::keyPressed(int key)
{
    if (TvKeys::isSelect(key)) {
        commit();
        return true;
    }
    switch (key) {
    case Qt::Key_Left:
        m_pending -= kStepSeconds;
        emit progressChanged();
        return true;
    case Qt::Key_Right:
        m_pending += kStepSeconds;
        emit progressChanged();
        return true;
    default:
        return false;
    }
}

void TvSeekBarState::commit()
{
    // Read before m_pending is cleared, since previewMs() includes it; the other way round the
    // seek would go to the current position.
    const milliseconds target{qint64(previewMs())};
    m_pending = 0;
    emit progressChanged();
    PlayerBackend* player = activePlayerOrNone(m_player);
    if (!player)
        return;
    // Player and target are parameters, not captures, because a coroutine copies its parameters
    // into its frame while the temporary lambda's captures would be gone after the first
    // suspension.
    spawn([](QPointer<PlayerBackend> p, milliseconds at) -> QCoro::Task<> {
        if (!p)
            co_return;
        const bool wasPlaying = p->isPlaying();
        co_await p->seek(at);
        // The player may be destroyed during the seek, so the pointer is tested again.
        if (p && !wasPlaying)
            co_await p->play();
    }(QPointer<PlayerBackend>(player), target), QStringLiteral("跳转播放位置"));
}

void TvSeekBarState::seekTo(double positionMs)
{
    PlayerBackend* player = activePlayerOrNone(m_player);
    if (!player)
        return;
    const milliseconds target{qint64(std::clamp(positionMs, 0.0, std::max(0.0, durationMs())))};
    spawn([](QPointer<PlayerBackend> p, milliseconds at) -> QCoro::Task<> {
        if (p)
            co_await p->seek(at);
    }(QPointer<PlayerBackend>(player), target), QStringLiteral("跳转播放位置"));
}

} // namespace velorin
