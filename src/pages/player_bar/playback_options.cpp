/*
 * Keeps the choices of the sleep-timer and speed dialogs. Timer state lives in the player service
 * and the stop-after-song flag in the global settings; the rate alone is held here. A rate goes
 * through two stages: setRate() changes the held value for display, and applyRate() raises it to
 * the minimum and hands it to the active player.
 */
#include "pages/player_bar/playback_options.h"

#include "base/app_events.h"
#include "base/event_bus.h"
#include "components/toast/toasts.h"
#include "model/app_localizations.h"
#include "pages/player_bar/active_player.h"
#include "pages/player_bar/player_rules.h"
#include "player/mpv/local_player.h"
#include "player/playback_rate.h"
#include "player/player_service.h"
#include "settings/global_settings.h"

#include <algorithm>

namespace velorin {

PlaybackOptions::PlaybackOptions(QObject* parent)
    : PlaybackOptions(PlayerService::instance(), parent)
{
}

PlaybackOptions::PlaybackOptions(PlayerService& player, QObject* parent)
    : QObject(parent)
    , m_player(player)
{
    // the local player's present rate; any other kind, or none, reads 1.0
    if (auto* local = qobject_cast<LocalPlayer*>(activePlayerOrNone(player)))
        m_rate = local->engine().rate();
}

const QList<int>& PlaybackOptions::presetMinutes()
{
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const QList<int> minutes{15, 30, 60, 120, 180, 240, 300, 360, 480};
    return minutes;
}

QVariantList PlaybackOptions::sleepPresets() const
{
    QVariantList out;
    for (const int m : presetMinutes())
        out.append(QVariantMap{{QStringLiteral("minutes"), m}, {QStringLiteral("label"), sleepPresetLabel(m)}});
    return out;
}

int PlaybackOptions::presetColumns(double availableWidth) { return sleepPresetColumns(availableWidth); }
bool PlaybackOptions::sleepTimerRunning() const { return m_player.sleepTimer().running(); }
bool PlaybackOptions::stopWhenSongFinished() const { return GlobalSettings::instance().player.stopWhenSongFinished; }

void PlaybackOptions::startSleepTimer(int minutes, bool confirm)
{
    m_player.sleepTimer().start(std::chrono::minutes(minutes));
    if (confirm) {
        const QString label = sleepPresetLabel(minutes);
        showSuccessToast(appLocalizations().pick(QStringLiteral("Will stop playing after ") + label,
                                                 QStringLiteral("将于") + label + QStringLiteral("后停止播放")));
    }
    // Sent after the timer has started, so a view that reads sleepTimerRunning in response sees
    // the new state.
    emit sleepTimerChanged();
}

void PlaybackOptions::cancelSleepTimer()
{
    m_player.sleepTimer().cancel();
    showSuccessToast(appLocalizations().pick(QStringLiteral("Cancel Timer"), QStringLiteral("已取消计时")));
    emit sleepTimerChanged();
}

void PlaybackOptions::toggleStopWhenSongFinished()
{
    GlobalSettings& settings = GlobalSettings::instance();
    settings.player.stopWhenSongFinished = !settings.player.stopWhenSongFinished;
    // The flag is flipped in the shared settings first, since the save and the views both read it
    // from there.
    settings.savePlayerSettings();
    emit stopWhenSongFinishedChanged();
}

void PlaybackOptions::setRate(double rate)
{
    // The lower limit is 0 and not the playable minimum, so a slider can be dragged to its left
    // end; applyRate() raises the value afterwards.
    rate = std::clamp(rate, 0.0, kMaximumPlaybackRate);
    // An unchanged value ends here, which also stops a two-way binding from echoing.
    if (rate == m_rate)
        return;
    m_rate = rate;
    emit rateChanged();
}

double PlaybackOptions::maximumRate() { return kMaximumPlaybackRate; }

QString PlaybackOptions::rateText() const
{
    // The qualifier is needed: inside the class, rateText names this member and hides the free
    // function.
    return appLocalizations().pick(QStringLiteral("Current: "), QStringLiteral("当前: ")) + velorin::rateText(m_rate)
        + u'x';
}

QVariantList PlaybackOptions::ratePresets() const
{
    QVariantList out;
    for (const double r : {0.8, 1.0, 1.2, 1.5, 2.0})
        out.append(QVariantMap{{QStringLiteral("rate"), r}, {QStringLiteral("label"), velorin::rateText(r) + u'x'}});
    return out;
}

void PlaybackOptions::applyRate(double rate)
{
    setRate(std::max(rate, kMinimumPlaybackRate));
    // Sends m_rate, which has been through both limits, and not the argument. It is sent even when
    // setRate() found no change, because a drag has already stored the value without telling the
    // player.
    if (PlayerBackend* p = activePlayerOrNone(m_player))
        p->setRate(m_rate);
}

} // namespace velorin
