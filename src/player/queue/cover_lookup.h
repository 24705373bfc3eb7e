#pragma once

#include "server/config/server_config.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace velorin {

// What the queue controller asks the cover code for: an album cover of a song.
struct CoverLookup {
    QString albumId;
    QString coverArtId;
    QString album;
    QString artist;
    std::shared_ptr<ServerConfig> server;   // the song's server entry, or none
};

// A resolved cover: the cached file (none when no cover was found) and where it came from.
struct CoverResult {
    std::optional<QString> file;
    std::optional<QUrl> address;
};

// The picture of a cover file and the colours taken from it, in the forms the cover code uses.
struct CoverLook {
    QVariant image;
    QVariant palette;
};

using ResolveCover = std::function<QCoro::Task<std::optional<CoverResult>>(CoverLookup)>;
using LookOfCover = std::function<QCoro::Task<CoverLook>(QString file)>;

} // namespace velorin
