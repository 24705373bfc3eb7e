/*
 * Edits the replay-gain settings and tells the program when the volume has to be worked out again.
 * The switches and the reset write GlobalSettings and go straight through store(). The
 * preamplifier takes two steps: dragPreAmplification() changes the value in memory for display,
 * and releasePreAmplification() must follow to save it and fire the event.
 */
#include "replay_gain_controller.h"

#include "app/flags/app_flags.h"
#include "base/app_events.h"
#include "base/event_bus.h"
#include "pages/settings/settings_texts.h"
#include "settings/global_settings.h"

#include <cmath>

namespace velorin {

// Clamps first, then rounds to tenths: 20 becomes 15, and 1.26 becomes 12.6, then 13, then 1.3.
// NaN and both infinities give 0 rather than a limit; clamping alone would let NaN through into
// the settings.
double snappedGain(double gain)
{
    if (!std::isfinite(gain))
        return 0.0;
    const double clamped = std::clamp(gain, ReplayGainController::kMinGain, ReplayGainController::kMaxGain);
    return std::round(clamped * 10.0) / 10.0;
}

QVariantMap ReplayGainController::texts()
{
    return settingsTexts({
        {"title", "Replay Gain", "回放增益"},
        {"enable", "Enable Replay Gain", "启用回放增益"},
        {"enableNote", "Enabling replay gain can make the volume more balanced. Replay gain tags can be added through software like foobar2000.",
         "启用回放增益，可以让音量更加平衡。\n回放增益标签可通过 foobar2000 等软件添加。"},
        {"prefer", "Prefer Settings", "偏好设置"},
        {"preferAlbum", "Prefer Album Replay Gain", "优先应用专辑回放增益"},
        {"preferTrack", "Prefer Track Replay Gain", "优先应用音轨回放增益"},
        {"preferTrackNote",
         "Album replay gain can better restore the emotions that the creator wants to express.\nWhen software like foobar2000 scans for album replay gain, it analyzes by merging all tracks in the album into one audio file. Therefore, if the album data in your music library is incomplete, the analysis results may not be accurate.",
         "专辑回放增益可以更好地还原创作者想要表达的情感。\nfoobar2000 等软件扫描专辑回放增益时是将专辑内所有音轨合并为一个音频文件分析的，因此若您的曲库中专辑数据不全，则分析结果可能并不准确。"},
        {"preamp", "Preamplifier", "前置放大器"},
        {"reset", "Reset", "重置"},
        {"value", "Value", "预设值"},
        {"preampNote",
         "Replay gain will increase the volume of quiet music and decrease the volume of pop music. You can fine-tune the volume through the preamplifier.",
         "回放增益会使安静的音乐音量变大，流行音乐的音量变小，您可通过前置放大器微调音量大小。"},
    });
}

bool ReplayGainController::enabled() const { return GlobalSettings::instance().replayGain.enable; }
bool ReplayGainController::preferAlbumGain() const { return GlobalSettings::instance().replayGain.preferAlbumGain; }
double ReplayGainController::preAmplification() const { return GlobalSettings::instance().replayGain.preAmplification; }

// One decimal matches the 0.1 grid of snappedGain(), so 3 reads "3.0 dB".
QString ReplayGainController::preAmplificationText() const
{
    return QString::number(preAmplification(), 'f', 1) + QStringLiteral(" dB");
}

bool ReplayGainController::tvMode() const { return AppFlags::instance().tvMode(); }

// The event comes last, once the new values are in GlobalSettings, so its listeners can read them
// there.
void ReplayGainController::store()
{
    GlobalSettings::instance().saveReplayGainSettings();
    emit changed();
    appEventBus().fire(VolumeChangedEvent{});
}

void ReplayGainController::setEnabled(bool on)
{
    GlobalSettings::instance().replayGain.enable = on;
    store();
}

void ReplayGainController::setPreferAlbumGain(bool on)
{
    GlobalSettings::instance().replayGain.preferAlbumGain = on;
    store();
}

// Called repeatedly during a drag, so it skips the save and VolumeChangedEvent. The snapped value
// goes into the shared settings at once, and the page reads it back from there.
void ReplayGainController::dragPreAmplification(double gain)
{
    GlobalSettings::instance().replayGain.preAmplification = snappedGain(gain);
    emit changed();
}

// Takes no value: the last drag call has already left the snapped gain in the settings.
void ReplayGainController::releasePreAmplification()
{
    store();
}

// Writes and stores in one step, so no release call is needed afterwards.
void ReplayGainController::resetPreAmplification()
{
    GlobalSettings::instance().replayGain.preAmplification = 0.0;
    store();
}

} // namespace velorin
