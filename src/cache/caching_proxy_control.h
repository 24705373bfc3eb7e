#pragma once

#include "cache/audio_proxy.h"
#include "player/mpv/audio_proxy_control.h"

#include <functional>
#include <memory>

namespace velorin {

// Where the proxy and the media decision get their inputs. Every hook left empty takes the
// program's own source (the current server, the transform settings, the queue item).
struct CachingProxyHooks {
    std::function<QString()> baseUrl;                              // current server's base URL
    std::function<QString(const QueueItem&)> streamUrl;            // the item's stream URL
    std::function<HttpHeaders(const QueueItem&)> requestHeaders;   // the server's auth headers
    std::function<QString(const QueueItem&)> cachedAudioPath;      // QueueItem::cachedAudioPath()
    std::function<bool()> saveWhenStreaming;                       // transform settings
};

// The local player's view of the caching proxy: the proxy itself plus `mediaForItem`,
// which opens a complete cache file, else the proxy URL, else the plain stream URL.
class CachingProxyControl : public AudioProxyControl {
public:
    explicit CachingProxyControl(CachingProxyHooks hooks = {});
    ~CachingProxyControl() override;

    bool isRunning() const override;
    QCoro::Task<> restart() override;
    MediaItem mediaForItem(const QueueItem& item) override;
    // The plain stream URL without headers (the silent engine beside a DLNA renderer).
    MediaItem streamMediaForItem(const QueueItem& item) const;

    AudioProxy& proxy() { return *m_proxy; }

private:
    CachingProxyHooks m_hooks;
    std::unique_ptr<AudioProxy> m_proxy;
};

// The item's stream URL from the current server at its stream quality and the configured
// transcode format; "" without a current server or when the client gives nothing.
QString queueItemStreamUrl(const QueueItem& item);
// The current server's authentication headers; empty without a server or for kinds that
// authenticate in the URL.
HttpHeaders queueItemRequestHeaders(const QueueItem& item);

} // namespace velorin
