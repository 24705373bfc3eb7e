#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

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

    // Told, later than the call that caused it, when a shown overlay went away without close()
    // (killed, crashed, or it never came up); `ran`: it had come up before it ended.
    void setEndedHandler(std::function<void(bool ran)> handler) { m_ended = std::move(handler); }

protected:
    void ended(bool ran)
    {
        if (m_ended)
            m_ended(ran);
    }

private:
    std::function<void(bool)> m_ended;
};

} // namespace velorin
