#pragma once

#include "player/mpv/media_item.h"
#include "player/queue_item.h"

#include <QCoro/QCoroTask>

namespace velorin {

// What the local player needs of the local caching proxy. The proxy itself (and its log
// lines "代理服务已关闭" / "代理服务已启动，端口号: ") lives with the audio cache; the
// start-up code hands the player an object that satisfies this.
class AudioProxyControl {
public:
    virtual ~AudioProxyControl() = default;

    virtual bool isRunning() const = 0;
    // Closes a running server with force (open connections are cut), then binds a new one
    // on a port the system picks.
    virtual QCoro::Task<> restart() = 0;
    // The media item for a queue item: its complete cache file, else the proxy URL while
    // the proxy runs, else the plain stream URL with the server's request headers.
    virtual MediaItem mediaForItem(const QueueItem& item) = 0;
};

} // namespace velorin
