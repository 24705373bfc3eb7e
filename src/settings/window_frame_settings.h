#pragma once

#include <QJsonObject>

#include <optional>

namespace velorin {

// "window_frame_settings": the main window's size, saved on resize and restored at start-up.
struct WindowFrameSettings {
    std::optional<double> width;
    std::optional<double> height;

    static WindowFrameSettings fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

} // namespace velorin
