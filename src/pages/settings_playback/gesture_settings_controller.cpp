/*
 * Serves the gesture page from the gesture fields of GlobalSettings, so this object keeps no copy
 * of its own. Getters read those fields directly. A setter writes its field first and then calls
 * store(), which tells the page, saves the settings and announces the change to the rest of the
 * program.
 */
#include "gesture_settings_controller.h"

#include "base/app_events.h"
#include "base/event_bus.h"
#include "pages/settings/settings_texts.h"
#include "settings/global_settings.h"

namespace velorin {

QVariantMap GestureSettingsController::texts()
{
    return settingsTexts({
        {"title", "Enhanced Gestures", "增强手势"},
        {"controlBar", "Control Bar", "控制栏"},
        {"cover", "Double Tap Cover to Favorite Song", "双击封面收藏歌曲"},
        {"lyric", "Double Tap Lyric to Toggle Translation/Next Line", "双击歌词切换翻译/下一句"},
        {"playingList", "Double Tap List Icon to Jump to Playing List", "双击列表图标跳转播放列表"},
    });
}

bool GestureSettingsController::cover() const { return GlobalSettings::instance().gesture.doubleTapBarCover; }
bool GestureSettingsController::lyric() const { return GlobalSettings::instance().gesture.doubleTapBarLyric; }
bool GestureSettingsController::playingList() const { return GlobalSettings::instance().gesture.doubleTapNowPlayingList; }

// The field must already hold its new value here, because changed() makes bound properties read
// the getters again. Passing the value already held still saves and fires the event.
void GestureSettingsController::store()
{
    emit changed();
    GlobalSettings::instance().saveGestureSettings();
    appEventBus().fire(SettingsChangedEvent{});
}

void GestureSettingsController::setCover(bool on) { GlobalSettings::instance().gesture.doubleTapBarCover = on; store(); }
void GestureSettingsController::setLyric(bool on) { GlobalSettings::instance().gesture.doubleTapBarLyric = on; store(); }
void GestureSettingsController::setPlayingList(bool on) { GlobalSettings::instance().gesture.doubleTapNowPlayingList = on; store(); }

} // namespace velorin
