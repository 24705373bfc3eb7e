/*
 * Finds a cover's address and cached file from two sources, the music server and a custom address
 * built from the settings. resolveCover picks the order and falls back from one source to the
 * other when no file comes back. Both sources download through the same image cache, and a forced
 * refresh first removes the address's entry from it.
 */
#include "app/covers/resolve_cover.h"

#include "app/covers/cover_download.h"
#include "app/covers/custom_cover_url.h"
#include "server/music_service.h"
#include "server/music_service_manager.h"
#include "server/urls/url_cache_key.h"
#include "settings/global_settings.h"

#include <QPointer>

namespace velorin {

namespace {

bool customAllowed(const CustomApiSettings& settings, CoverType type)
{
    switch (type) {
    case CoverType::album:
        return settings.requestAlbumCover;
    case CoverType::artist:
        return settings.requestArtistImage;
    // Songs never use the custom address, whatever the settings say.
    case CoverType::song:
        return false;
    }
    return false;
}

HeaderList customHeaders(const CustomApiSettings& settings)
{
    return {{"Authorization", settings.authentication.value_or(QString()).toUtf8()},
            {"User-Agent", QByteArray(kCustomCoverUserAgent)}};
}

// The sources are taken by reference, so the caller must keep them alive until this task finishes;
// resolveCover does so by awaiting it with the sources in its own frame.
QCoro::Task<CoverAnswer> fromServer(std::shared_ptr<MusicService> server, CoverRequest request, bool forceRefresh,
                                    const CoverSources& sources)
{
    QStringList candidates;
    try {
        candidates = server->coverUrl(request.id, request.album, request.artist, request.coverArtId, request.type);
    } catch (...) {
        // A server that cannot build an address counts as having no cover, which lets the caller
        // try the custom one.
        co_return CoverAnswer{QString(), std::nullopt};
    }
    const QString url = co_await firstReachableUrl(*server, candidates);
    if (url.isEmpty())
        co_return CoverAnswer{url, std::nullopt};
    // Removing the key also clears a remembered refusal, without which the cache would not ask the
    // server again.
    if (forceRefresh)
        sources.cache->remove(urlCacheKey(url));
    const HeaderList headers = serverHeadersFor(*server, url);
    // The address is returned even when the download gives no file, so callers must test the
    // second member.
    co_return CoverAnswer{url, co_await downloadCoverFile(*sources.cache, url, kRejectedCoverEndings, headers, false,
                                                          sources.placeholderDigests)};
}

QCoro::Task<std::optional<QString>> fromCustom(QString url, const CustomApiSettings& settings, bool forceRefresh,
                                               const CoverSources& sources)
{
    if (forceRefresh)
        sources.cache->remove(urlCacheKey(url));
    co_return co_await downloadCoverFile(*sources.cache, url, kRejectedCoverEndings, customHeaders(settings), true,
                                         sources.placeholderDigests);
}

} // namespace

CoverSources defaultCoverSources()
{
    CoverSources sources;
    sources.server = [](const CoverRequest& request) -> std::shared_ptr<MusicService> {
        // A request without a server means the current one. Otherwise the server's existing client
        // is used first, and a new service is made only if the manager has an HTTP client to give
        // it.
        if (!request.server)
            return musicServiceManager().currentMusicServer();
        if (request.server->client)
            return request.server->client;
        if (!musicServiceManager().httpClient())
            return nullptr;
        return serviceFor(*request.server, musicServiceManager().httpClient());
    };
    // A function rather than a value, so the settings are read when a cover is resolved.
    sources.settings = [] { return GlobalSettings::instance().customApi; };
    sources.cache = &ImageCache::instance();
    sources.placeholderDigests = kPlaceholderCoverDigests;
    return sources;
}

QCoro::Task<CoverAnswer> resolveCover(CoverRequest request, bool forceRefresh)
{
    return resolveCover(std::move(request), forceRefresh, defaultCoverSources());
}

QCoro::Task<CoverAnswer> resolveCover(CoverRequest request, bool forceRefresh, CoverSources sources)
{
    std::shared_ptr<MusicService> server;
    try {
        server = sources.server ? sources.server(request) : nullptr;
    } catch (...) {
        server = nullptr;
    }
    // Without a server nothing is looked up, not even the custom address.
    if (!server || !sources.cache)
        co_return CoverAnswer{QString(), std::nullopt};
    const CustomApiSettings settings = sources.settings ? sources.settings() : CustomApiSettings{};
    const bool allowed = customAllowed(settings, request.type);
    const QString customUrl =
        customCoverUrl(settings.coverUrl.value_or(QString()), request.type, request.artist, request.album);
    // An empty custom address leaves only the server, whatever the preference.
    const bool serverFirst = settings.preferServerApi || customUrl.isEmpty();

    if (serverFirst) {
        CoverAnswer answer = co_await fromServer(server, request, forceRefresh, sources);
        // The custom address replaces the server's before its download is tried, so if both fail
        // the answer holds the custom address and no file.
        if (!answer.second && !customUrl.isEmpty() && allowed) {
            answer.first = customUrl;
            answer.second = co_await fromCustom(customUrl, settings, forceRefresh, sources);
        }
        co_return answer;
    }
    // Custom first: a file ends the search, while a failed download or a cover type switched off
    // in the settings leads on to the server.
    if (allowed) {
        std::optional<QString> file = co_await fromCustom(customUrl, settings, forceRefresh, sources);
        if (file)
            co_return CoverAnswer{customUrl, std::move(file)};
    }
    co_return co_await fromServer(server, request, forceRefresh, sources);
}

} // namespace velorin
