/*
 * Decides what the player opens for a queue item: a finished cache file, the proxy's URL or the
 * plain stream URL. The inputs come through hooks, which the constructor completes with the
 * program's own sources before it builds the proxy. A cache file counts as finished when its
 * marker is absent, so the decision depends on the marker that CacheWriter creates and removes.
 * When the stream goes through the proxy, the save path and the audio id travel with it as request
 * headers.
 */
#include "cache/caching_proxy_control.h"

#include "base/logging.h"
#include "cache/cache_writer.h"
#include "server/auth/request_auth.h"
#include "server/music_service.h"
#include "server/music_service_manager.h"
#include "server/urls/stream_urls.h"
#include "settings/global_settings.h"

#include <QFile>
#include <QFileInfo>

namespace velorin {
namespace {

constexpr auto kAudioInfo = "audioInfo";

// Attaches the whole queue item to the media, so that whoever receives it can tell which item it
// was made from.
MediaItem withAudioInfo(MediaItem media, const QueueItem& item)
{
    media.extras.insert(QLatin1String(kAudioInfo), QVariant::fromValue(item));
    return media;
}

} // namespace

QString queueItemStreamUrl(const QueueItem& item)
{
    const auto client = musicServiceManager().currentMusicServer();
    if (!client)
        return {};
    return songStreamUrl(*client, item.itemId, GlobalSettings::instance().transform.transcodeFormats,
                         item.mediaSourceId, item.streamQuality(), item.suffix);
}

HttpHeaders queueItemRequestHeaders(const QueueItem& item)
{
    Q_UNUSED(item);
    const auto client = musicServiceManager().currentMusicServer();
    if (!client)
        return {};
    return currentAuthHeaders(*client).value_or(HttpHeaders{});
}

// The empty hooks must be filled before `options` is built: it takes copies, and calling an empty
// std::function throws. The defaults ask for the current server or setting at each call, so a
// later change is followed.
CachingProxyControl::CachingProxyControl(CachingProxyHooks hooks) : m_hooks(std::move(hooks))
{
    if (!m_hooks.baseUrl) {
        m_hooks.baseUrl = [] {
            const auto client = musicServiceManager().currentMusicServer();
            return client ? client->currentBaseUrl() : QString();
        };
    }
    if (!m_hooks.streamUrl)
        m_hooks.streamUrl = queueItemStreamUrl;
    if (!m_hooks.requestHeaders)
        m_hooks.requestHeaders = queueItemRequestHeaders;
    if (!m_hooks.cachedAudioPath)
        m_hooks.cachedAudioPath = [](const QueueItem& item) { return item.cachedAudioPath(); };
    if (!m_hooks.saveWhenStreaming)
        m_hooks.saveWhenStreaming = [] { return GlobalSettings::instance().transform.saveWhenStreaming; };
    AudioProxyOptions options;
    options.baseUrl = m_hooks.baseUrl;
    options.saveWhenStreaming = m_hooks.saveWhenStreaming;
    m_proxy = std::make_unique<AudioProxy>(std::move(options));
}

CachingProxyControl::~CachingProxyControl() = default;

bool CachingProxyControl::isRunning() const
{
    return m_proxy->isRunning();
}

QCoro::Task<> CachingProxyControl::restart()
{
    m_proxy->start();
    co_return;
}

// Not a mere lookup: it deletes a leftover partial file that no writer holds, then goes on to
// stream the item.
MediaItem CachingProxyControl::mediaForItem(const QueueItem& item)
{
    const QString path = m_hooks.cachedAudioPath(item);
    const QString marker = cacheMarkerPath(path);
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        if (!QFileInfo::exists(marker)) {
            MediaItem media;
            media.url = QStringLiteral("file://") + path;
            return withAudioInfo(media, item);
        }
        // An earlier stream was cut off; a running writer is still filling it, so leave it be.
        if (!CacheWriter::isActive(path)) {
            QFile::remove(marker);
            QFile::remove(path);
            logDebug(QStringLiteral("删除未完成的缓存文件：") + path);
        }
    }
    const QString streamUrl = m_hooks.streamUrl(item);
    MediaItem media;
    media.headers = m_hooks.requestHeaders(item);
    // Without the proxy the player talks to the server itself, so it needs the authentication
    // headers but not the save headers.
    if (!m_proxy->isRunning()) {
        media.url = streamUrl;
        return withAudioInfo(media, item);
    }
    media.url = m_proxy->proxyUrlFor(QUrl(streamUrl));
    media.headers.append({"X-Velorin-SavePath", AudioProxy::encodeSavePath(path)});
    // This is the queue item's `id`, whereas queueItemStreamUrl puts `itemId` into the URL.
    media.headers.append({"X-Velorin-AudioId", item.id.toUtf8()});
    return withAudioInfo(media, item);
}

// Looks at neither the cache nor the proxy, so unlike mediaForItem it never touches a file.
MediaItem CachingProxyControl::streamMediaForItem(const QueueItem& item) const
{
    MediaItem media;
    media.url = m_hooks.streamUrl(item);
    return withAudioInfo(media, item);
}

} // namespace velorin
