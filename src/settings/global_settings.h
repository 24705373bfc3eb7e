#pragma once

#include "settings/custom_api_settings.h"
#include "settings/custom_content_settings.h"
#include "settings/data_fetch_settings.h"
#include "settings/display_settings.h"
#include "settings/gesture_settings.h"
#include "settings/library_settings.h"
#include "settings/lyrics_settings.h"
#include "settings/other_settings.h"
#include "settings/personalization_settings.h"
#include "settings/play_mode_settings.h"
#include "settings/player_settings.h"
#include "settings/replay_gain_settings.h"
#include "settings/sort_type_settings.h"
#include "settings/theme_settings.h"
#include "settings/transform_settings.h"
#include "settings/window_frame_settings.h"

#include <QJsonObject>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace velorin {

// Every user setting, one record per preference key, held for the whole run.
// `loadSettings` fills it; pages change a record in place and call its save.
// "music_server" lives in the server layer with its records (server/config/music_server_settings.h).
class GlobalSettings : public QObject {
    Q_OBJECT
public:
    GlobalSettings();
    static GlobalSettings& instance();

    TransformSettings transform;
    PlayModeSettings playMode;
    SortTypeSettings sortType;
    LibrarySettingsHolder library;
    // "last_playlist" as stored; the player layer reads it into its PlayQueue. None: no saved queue.
    std::optional<QJsonObject> lastPlaylist;
    PlayerSettings player;
    GestureSettings gesture;
    CustomApiSettings customApi;
    CustomContentSettings customContent;
    ThemeSettings theme;
    DataFetchSettings dataFetch;
    ReplayGainSettings replayGain;
    DisplaySettings display;
    WindowFrameSettings windowFrame;
    PersonalizationSettings personalization;
    LyricsSettings lyrics;
    OtherSettings other;
    int settingsVersion = 0;
    bool loaded = false;

    // Puts every member back to its record defaults (tests, before a load).
    void reset();

    // Each writes its member under its key; none announces anything. The transform settings'
    // offline switch also sets the network state's offline mode, which every server action reads.
    void saveTransformSettings() const;
    // The network state's offline mode as the transform settings ask (after a load or a save).
    void applyOfflineMode() const;
    void savePlayModeSettings() const;
    void saveSortTypeSettings() const;
    void saveLibrarySettings() const;
    void savePlayerSettings() const;
    void saveGestureSettings() const;
    void saveCustomApi() const;
    void saveCustomContentSettings() const;
    void saveThemeSettings() const;
    void saveDataFetchSettings() const;
    void saveReplayGainSettings() const;
    void saveWindowFrameSettings() const;
    void savePersonalization() const;
    void saveLyricsSettings() const;
    void saveOtherSettings() const;

    // The queue saver's result: becomes the member and is stored under "last_playlist".
    void storeLastPlaylist(const QJsonObject& queue);
    // Forgets the saved queue in memory and in the store.
    void clearSavedPlayQueue();

    // The playback engine's queue save; joined by the player layer.
    std::function<void()> savePlayQueue;
    // Runs `savePlayQueue` once the calls have stopped for 1 second.
    void savePlayQueueSoon();

private:
    QTimer m_playQueueDebounce;
};

} // namespace velorin
