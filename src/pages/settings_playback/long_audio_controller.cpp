/*
 * Backs the long-audio page with values from two groups of GlobalSettings: the player settings
 * and, for the rewind step, the personalization settings. Each setter changes the field in memory
 * and then saves the group it belongs to. Input from the page is checked before it is stored, and
 * refused input leaves the settings as they were.
 */
#include "long_audio_controller.h"

#include "base/app_events.h"
#include "base/event_bus.h"
#include "components/toast/toasts.h"
#include "pages/settings/settings_texts.h"
#include "settings/global_settings.h"

namespace velorin {
namespace {

// The unit brings its own leading space, so 10 becomes "10 s" or "10 秒".
QString secondsText(int seconds)
{
    return QString::number(seconds) + settingsText(" s", " 秒");
}

} // namespace

LongAudioController::LongAudioController(QObject* parent)
    : QObject(parent), m_initialDuration(QString::number(GlobalSettings::instance().player.longAudioMinDuration))
{
}

QVariantMap LongAudioController::texts()
{
    return settingsTexts({
        {"title", "Long Audio", "长音频"},
        {"condition", "Long Audio Determination Condition", "长音频判定条件"},
        {"before", "Duration longer than ", "时长大于 "},
        {"hint", "Please enter duration", "请输入时长"},
        {"after", " minutes", " 分钟"},
        {"exclude", "Ignore long audio during playback", "播放时忽略长音频"},
        {"saveProgress", "Save playback progress of long audio separately", "单独保存长音频的播放进度"},
        {"rewind", "Rewind Duration", "快退时长"},
    });
}

bool LongAudioController::excludeLongAudio() const { return GlobalSettings::instance().player.excludeLongAudio; }
bool LongAudioController::saveProgress() const { return GlobalSettings::instance().player.saveLongAudioProgress; }
QString LongAudioController::rewindText() const { return secondsText(GlobalSettings::instance().personalization.rewindSeconds); }

// A stored step other than 10 or 15 leaves no row marked as current. The two values must match
// those accepted by chooseRewind().
QVariantList LongAudioController::rewindOptions() const
{
    QVariantList rows;
    for (int seconds : {10, 15})
        rows << QVariantMap{{QStringLiteral("label"), secondsText(seconds)},
                            {QStringLiteral("value"), seconds},
                            {QStringLiteral("current"), seconds == GlobalSettings::instance().personalization.rewindSeconds}};
    return rows;
}

// Text that is empty or not an int, including a number too large for one, is dropped silently. "2"
// brings up the toast and keeps the old value; typing "45" stores 4 and then 45. No changed()
// follows, since initialDuration is constant for this object.
void LongAudioController::editDuration(const QString& text)
{
    if (text.isEmpty())
        return;
    bool ok = false;
    const int minutes = text.toInt(&ok);
    if (!ok)
        return;
    if (minutes < 3) {
        showPlainToast(settingsText("Duration cannot be less than 3 minutes", "时长不能低于3分钟"));
        return;
    }
    GlobalSettings& settings = GlobalSettings::instance();
    settings.player.longAudioMinDuration = minutes;
    settings.savePlayerSettings();
}

void LongAudioController::setExcludeLongAudio(bool on)
{
    GlobalSettings& settings = GlobalSettings::instance();
    settings.player.excludeLongAudio = on;
    settings.savePlayerSettings();
    emit changed();
}

void LongAudioController::setSaveProgress(bool on)
{
    GlobalSettings& settings = GlobalSettings::instance();
    settings.player.saveLongAudioProgress = on;
    settings.savePlayerSettings();
    emit changed();
}

// Unlike the other setters here, this also fires SettingsChangedEvent, after the new step is in
// place and saved.
void LongAudioController::chooseRewind(int seconds)
{
    if (seconds != 10 && seconds != 15)
        return;
    GlobalSettings& settings = GlobalSettings::instance();
    settings.personalization.rewindSeconds = seconds;
    settings.savePersonalization();
    emit changed();
    appEventBus().fire(SettingsChangedEvent{});
}

} // namespace velorin
