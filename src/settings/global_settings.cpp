/*
 * Keeps the settings records in one object and writes changed ones to the preference store, one
 * key at a time. A caller changes a member in place and then calls the matching save, which hands
 * the whole record to storeJson. The key texts repeat those that loadSettings reads, so both
 * places must change together. The play queue goes another way: savePlayQueueSoon restarts a
 * timer, and its timeout runs the savePlayQueue callback.
 */
#include "settings/global_settings.h"

#include "base/network_state.h"
#include "settings/preference_store.h"
#include "settings/settings_store.h"

namespace velorin {

GlobalSettings::GlobalSettings() : library(std::make_shared<LibrarySettings>())
{
    m_playQueueDebounce.setSingleShot(true);
    m_playQueueDebounce.setInterval(1000);
    connect(&m_playQueueDebounce, &QTimer::timeout, this, [this] {
        // Looked up when the timer fires, so the callback may be attached after construction, and
        // an empty one is skipped.
        if (savePlayQueue)
            savePlayQueue();
    });
}

GlobalSettings& GlobalSettings::instance()
{
    // The first call builds the object and its timer, which then belongs to the calling thread.
    static GlobalSettings settings;
    return settings;
}

void GlobalSettings::reset()
{
    transform = {};
    playMode = {};
    sortType = {};
    // A new record rather than cleared fields: set then sees another pointer and emits changed.
    library.set(std::make_shared<LibrarySettings>());
    lastPlaylist.reset();
    player = {};
    gesture = {};
    customApi = {};
    customContent = {};
    theme = {};
    dataFetch = {};
    replayGain = {};
    display = {};
    windowFrame = {};
    personalization = {};
    lyrics = {};
    other = {};
    settingsVersion = 0;
    loaded = false;
}

void GlobalSettings::saveTransformSettings() const
{
    storeJson(QStringLiteral("transform_settings"), transform);
    // Storing alone would leave the running program in the old mode until the next load.
    applyOfflineMode();
}

void GlobalSettings::applyOfflineMode() const
{
    NetworkState::instance().setOfflineMode(transform.forceOfflineMode);
}
void GlobalSettings::savePlayModeSettings() const { storeJson(QStringLiteral("play_mode_settings"), playMode); }
void GlobalSettings::saveSortTypeSettings() const { storeJson(QStringLiteral("sort_type_settings"), sortType); }
void GlobalSettings::saveLibrarySettings() const { storeJson(QStringLiteral("library_settings"), library.value()); }
void GlobalSettings::savePlayerSettings() const { storeJson(QStringLiteral("player_settings"), player); }
void GlobalSettings::saveGestureSettings() const { storeJson(QStringLiteral("gesture_settings"), gesture); }
void GlobalSettings::saveCustomApi() const { storeJson(QStringLiteral("custom_api"), customApi); }
void GlobalSettings::saveCustomContentSettings() const
{
    storeJson(QStringLiteral("custom_content_settings"), customContent);
}
void GlobalSettings::saveThemeSettings() const { storeJson(QStringLiteral("theme_settings"), theme); }
void GlobalSettings::saveDataFetchSettings() const { storeJson(QStringLiteral("data_fetch_settings"), dataFetch); }
void GlobalSettings::saveReplayGainSettings() const
{
    storeJson(QStringLiteral("replay_gain_settings"), replayGain);
}
void GlobalSettings::saveWindowFrameSettings() const
{
    storeJson(QStringLiteral("window_frame_settings"), windowFrame);
}
void GlobalSettings::savePersonalization() const { storeJson(QStringLiteral("personalization"), personalization); }
void GlobalSettings::saveLyricsSettings() const { storeJson(QStringLiteral("lyrics"), lyrics); }
void GlobalSettings::saveOtherSettings() const { storeJson(QStringLiteral("other"), other); }

void GlobalSettings::storeLastPlaylist(const QJsonObject& queue)
{
    lastPlaylist = queue;
    storeJsonObject(QStringLiteral("last_playlist"), queue);
}

void GlobalSettings::clearSavedPlayQueue()
{
    lastPlaylist.reset();
    PreferenceStore::instance().remove(QStringLiteral("last_playlist"));
}

void GlobalSettings::savePlayQueueSoon()
{
    // Starting a running timer begins the second again: calls at 0, 400 and 900 ms give one save
    // at about 1900 ms.
    m_playQueueDebounce.start();
}

} // namespace velorin
