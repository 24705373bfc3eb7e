#pragma once

#include <QHostAddress>
#include <QString>
#include <QUrl>

namespace velorin {

// A DLNA media renderer as its device description gives it.
struct DlnaRenderer {
    QString udn;            // the device key ("uuid:...")
    QString name;           // friendlyName
    QUrl location;          // where the description was read
    QUrl avTransportControl;
    QUrl renderingControl;  // may be empty

    QHostAddress address() const { return QHostAddress(location.host()); }
    friend bool operator==(const DlnaRenderer&, const DlnaRenderer&) = default;
};

// The renderer's transport as the control point last saw it.
enum class DlnaCastState { noAudio, playing, paused, stopped, transitioning };

} // namespace velorin
