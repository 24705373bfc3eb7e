#pragma once

#include "lyrics/lyric_model.h"
#include "player/current_lyric_line.h"
#include "player/player_backend.h"

#include <functional>
#include <optional>

namespace velorin {

class PlayerService;
class QueueControl;

// The settings the current-line step reads at each update.
struct LyricLineSettings {
    bool ignoreShortLyrics = false;
    bool preferTranslationLyricBar = false;
    std::optional<QString> lyricEndingTips;
    bool loopMode = false;

    static LyricLineSettings fromGlobalSettings();
};

// Works out the lyric line being sung at each position of the active back-end and posts it as a
// lyricLine event when the line or the song changes.
class LyricLineUpdater {
public:
    LyricLineUpdater(PlayerService& service, std::function<LyricLineSettings()> settings = LyricLineSettings::fromGlobalSettings);

    void updateCurrentLyricLine(const PlaybackProgress& progress);
    const std::optional<CurrentLyricLine>& current() const { return m_current; }

private:
    const QList<LyricModelLine>& modelOf(const QueueItem& item);
    QString endingText(const LyricLineSettings& settings) const;
    void clear(bool post);

    PlayerService& m_service;
    std::function<LyricLineSettings()> m_settings;
    std::optional<CurrentLyricLine> m_current;
    // The model is built again only when the item's texts change.
    QString m_builtMain;
    QString m_builtTranslation;
    bool m_built = false;
    QList<LyricModelLine> m_model;
};

// The program's updater, joined to the service's position forwarding.
void installLyricLineUpdater(PlayerService& service);

} // namespace velorin
