// fuzz-covers: src/player/dlna/device_description.cpp src/player/dlna/soap_action.cpp
#include "player/dlna/device_description.h"
#include "player/dlna/soap_action.h"

#include <QByteArray>
#include <QUrl>

#include <cstddef>
#include <cstdint>

// The same bytes go to three parsers. Only the description has properties to check: a returned
// renderer needs a non-empty udn and a control URL on the describing host.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The bytes are parsed as if fetched from here, which gives the host check its reference.
    const QUrl location(QStringLiteral("http://10.0.0.2:49494/description.xml"));
    if (const auto renderer = velorin::parseDeviceDescription(bytes, location)) {
        // A control URL never leaves the host that described it.
        if (renderer->avTransportControl.host() != location.host() || renderer->udn.isEmpty())
            __builtin_trap();
    }
    (void)velorin::parseSsdpMessage(bytes);
    (void)velorin::soapReplyValue(bytes, QStringLiteral("RelTime"));
    return 0;
}
