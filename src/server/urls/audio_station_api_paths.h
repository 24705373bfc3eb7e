#pragma once

#include <QString>

#include <optional>

namespace velorin {

// What the URL builders need of an Audio Station client's API information: the "path" of one
// web-API entry ("SYNO.AudioStation.Stream", "SYNO.AudioStation.Cover"), absent before the
// client has read it. The Audio Station client implements this next to MusicService.
class AudioStationApiPaths {
public:
    virtual ~AudioStationApiPaths() = default;
    virtual std::optional<QString> audioStationApiPath(const QString& api) const = 0;
};

} // namespace velorin
