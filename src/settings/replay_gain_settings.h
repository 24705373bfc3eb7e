#pragma once

#include <QJsonObject>

namespace velorin {

// "replay_gain_settings".
struct ReplayGainSettings {
    bool enable = false;
    bool preferAlbumGain = true;
    double preAmplification = 0.0;  // dB, added to the gain

    static ReplayGainSettings fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

} // namespace velorin
