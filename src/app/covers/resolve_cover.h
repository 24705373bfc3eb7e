#pragma once

#include "app/covers/cover_request.h"
#include "app/covers/image_cache.h"
#include "model/pair.h"
#include "settings/custom_api_settings.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace velorin {

class MusicService;

// The User-Agent the custom cover API is asked with.
inline constexpr auto kCustomCoverUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/119.0.0.0 Safari/537.36 Edg/119.0.0.0";

// Where resolveCover finds its server, settings and cache; the defaults are the program's own.
struct CoverSources {
    std::function<std::shared_ptr<MusicService>(const CoverRequest&)> server;
    std::function<CustomApiSettings()> settings;
    ImageCache* cache = nullptr;
    QStringList placeholderDigests;
};
CoverSources defaultCoverSources();

// The URL a cover came from ("" when none was asked) and its cached file (none: no cover).
using CoverAnswer = Pair<QString, std::optional<QString>>;

// Finds the picture of an item on its server or on the custom cover API (the order and what
// may ask the custom API come from the "custom_api" settings) and caches it. Never throws.
QCoro::Task<CoverAnswer> resolveCover(CoverRequest request, bool forceRefresh = false);
QCoro::Task<CoverAnswer> resolveCover(CoverRequest request, bool forceRefresh, CoverSources sources);

} // namespace velorin
