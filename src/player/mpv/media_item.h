#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>

namespace velorin {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// One thing libmpv is asked to open: a file:// URL, a stream URL or a proxy URL,
// the request headers for a stream, and extras that stay with the loaded entry
// (the player keeps "audioInfo" → its queue item there).
struct MediaItem {
    QString url;
    HttpHeaders headers;
    QVariantMap extras;
};

} // namespace velorin
