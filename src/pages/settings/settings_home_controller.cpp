/*
 * Backs the settings page by reading and writing the shared GlobalSettings singleton directly. It
 * keeps no copy of a setting, so a getter reports whatever the singleton holds at that moment. A
 * setter changes the value in memory, saves the group it belongs to and emits changed() so that
 * bound values are read again. The sleep timer belongs to PlayerService and has a signal of its
 * own, which lets its countdown refresh without touching the other rows.
 */
#include "settings_home_controller.h"

#include "app/flags/app_flags.h"
#include "app/router/app_router.h"
#include "base/app_events.h"
#include "base/logging.h"
#include "base/network_state.h"
#include "components/toast/toasts.h"
#include "database/sql_filters.h"
#include "pages/common/page_helpers.h"
#include "player/player_service.h"
#include "settings/global_settings.h"
#include "settings_texts.h"

namespace velorin {

// Doubles from 2 by shifting: i = 0 gives 2 << 0 = 2 and i = 6 gives 2 << 6 = 128, so the list is
// 2, 4, 8, 16, 32, 64, 128. The options shown and the check in chooseCacheSize() both use it, so a
// size added here is offered and accepted together.
QList<int> cacheSizeChoices()
{
    QList<int> sizes;
    for (int i = 0; i < 7; ++i)
        sizes << (2 << i);
    return sizes;
}

// The match is exact and case-sensitive: "plex" passes, while "Plex" or an empty kind gives false
// and hides the replay gain row.
bool serverKindHasReplayGain(const QString& kind)
{
    return kind == QLatin1String("navidrome") || kind == QLatin1String("audioStation") || kind == QLatin1String("plex");
}

SettingsHomeController::SettingsHomeController(QObject* parent) : QObject(parent)
{
    // Each tick only announces a change; the text itself is worked out again from the timer's end
    // time when it is read.
    m_tick = appEventBus().on<SleepTimerTickEvent>(this, [this](const SleepTimerTickEvent&) { emit sleepTimerChanged(); });
}

QVariantMap SettingsHomeController::texts()
{
    // Each row is a key, the English text and the Chinese text.
    return settingsTexts({
        {"title", "Settings", "设置"},
        {"transmission", "Transmission", "传输与下载"},
        {"offlineMode", "Offline Mode", "离线模式"},
        {"cacheWhenPlaying", "Cache When Playing", "边听边存"},
        {"maxCacheSize", "Max Cache Size", "音乐缓存限额"},
        {"onlineQuality", "Online Music Quality", "在线音乐音质"},
        {"autoDownload", "Download When Launched", "自动下载"},
        {"play", "Play", "播放"},
        {"loopPlayback", "Loop Playback", "循环播放"},
        {"playWhenLaunched", "Play When Launched", "启动后自动播放"},
        {"sleepTimer", "Sleep Timer", "定时停止播放"},
        {"replayGain", "Replay Gain", "回放增益"},
        {"longAudio", "Long Audio", "长音频"},
        {"more", "More", "更多"},
        {"personalization", "Personalization", "个性化"},
        {"theme", "Theme", "主题"},
        {"lyrics", "Lyrics", "歌词"},
        {"customContent", "Custom Content", "自定义内容"},
        {"customApi", "Custom API", "自定义 API"},
        {"storage", "Storage Management", "存储空间管理"},
        {"help", "Help", "帮助"},
        {"about", "About", "关于"},
        {"cancelTimerQuestion", "The timer is currently running, do you want to cancel it?", "当前正在计时，是否要取消？"},
        {"yes", "Yes", "是"},
        {"no", "No", "否"},
    });
}

bool SettingsHomeController::offlineMode() const { return GlobalSettings::instance().transform.forceOfflineMode; }
bool SettingsHomeController::cacheWhenPlaying() const { return GlobalSettings::instance().transform.saveWhenStreaming; }

QString SettingsHomeController::cacheSizeText() const
{
    return QString::number(GlobalSettings::instance().transform.downloadLimit) + QStringLiteral(" GB");
}

QVariantList SettingsHomeController::cacheSizeOptions() const
{
    QVariantList options;
    const int current = GlobalSettings::instance().transform.downloadLimit;
    // A stored limit outside the choices, say 10, marks no option as current, though
    // cacheSizeText() still shows it.
    for (int size : cacheSizeChoices())
        options << QVariantMap{{QStringLiteral("label"), QString::number(size) + QStringLiteral(" GB")},
                               {QStringLiteral("value"), size},
                               {QStringLiteral("current"), size == current}};
    return options;
}

bool SettingsHomeController::loopPlayback() const { return GlobalSettings::instance().playMode.loopMode; }
bool SettingsHomeController::playWhenLaunched() const { return GlobalSettings::instance().player.autoPlayOnStart; }

QString SettingsHomeController::sleepTimerText() const
{
    // The namespace must be spelled out: inside the class the plain name finds this member, which
    // takes no arguments, and hides the free function.
    return velorin::sleepTimerText(PlayerService::instance().sleepTimer().endTime(), QDateTime::currentDateTime());
}

// An end time exists only while a timer is set, so its presence serves as the running flag.
bool SettingsHomeController::sleepTimerRunning() const { return PlayerService::instance().sleepTimer().endTime().has_value(); }
bool SettingsHomeController::showReplayGain() const { return serverKindHasReplayGain(currentServerType()); }
bool SettingsHomeController::tvMode() const { return AppFlags::instance().tvMode(); }

void SettingsHomeController::setOfflineMode(bool on)
{
    GlobalSettings& settings = GlobalSettings::instance();
    settings.transform.forceOfflineMode = on;
    // Saved before the connection check below, which may be unset and is therefore tested before
    // it is called.
    settings.saveTransformSettings();
    emit changed();
    // the connection state follows the request at once
    if (NetworkState::instance().checkServerConnection)
        NetworkState::instance().checkServerConnection(true);
}

void SettingsHomeController::setCacheWhenPlaying(bool on)
{
    GlobalSettings& settings = GlobalSettings::instance();
    settings.transform.saveWhenStreaming = on;
    // The new value is already in memory here, so a handler that reads the getter at once sees it,
    // even though the save comes after.
    emit changed();
    settings.saveTransformSettings();
}

void SettingsHomeController::chooseCacheSize(int gigabytes)
{
    // Sizes that aren't offered, such as 5, are dropped without a log line, a save or a signal.
    if (!cacheSizeChoices().contains(gigabytes))
        return;
    logInfo(QStringLiteral("修改缓存限额为：%1 GB").arg(gigabytes));
    GlobalSettings& settings = GlobalSettings::instance();
    settings.transform.downloadLimit = gigabytes;
    settings.saveTransformSettings();
    emit changed();
}

void SettingsHomeController::setLoopPlayback(bool on)
{
    GlobalSettings& settings = GlobalSettings::instance();
    settings.playMode.loopMode = on;
    emit changed();
    settings.savePlayModeSettings();
    // Other parts of the app learn of the loop change through the bus, as changed() reaches only
    // those connected to this object. It is fired last, once the value is set and the save has
    // been called.
    appEventBus().fire(SettingsChangedEvent{});
}

void SettingsHomeController::setPlayWhenLaunched(bool on)
{
    GlobalSettings& settings = GlobalSettings::instance();
    settings.player.autoPlayOnStart = on;
    emit changed();
    settings.savePlayerSettings();
}

void SettingsHomeController::open(const QString& location)
{
    AppRouter::instance().push(location);
}

void SettingsHomeController::cancelSleepTimer()
{
    // Canceled before the signal, so readers find no end time. Nothing checks that a timer was
    // running: the toast appears either way, so callers should look at sleepTimerRunning() first.
    PlayerService::instance().sleepTimer().cancel();
    showSuccessToast(settingsText("Timer canceled", "已取消计时"));
    emit sleepTimerChanged();
}

void SettingsHomeController::refresh()
{
    // Both signals are needed, as neither one covers the other's values. Use this after settings
    // were changed elsewhere, since nothing here watches GlobalSettings.
    emit changed();
    emit sleepTimerChanged();
}

} // namespace velorin
