#pragma once

#include <QByteArray>
#include <QString>

namespace velorin {

// The overlay-window facility the desktop-lyric rules drive.
class OverlayWindow {
public:
    virtual ~OverlayWindow() = default;
    virtual bool checkPermission() = 0;
    // Opens the always-on-top, click-through overlay with this window title.
    virtual void show(const QString& title) = 0;
    virtual void close() = 0;
    // One JSON message into the overlay.
    virtual void send(const QByteArray& message) = 0;
};

} // namespace velorin
