#pragma once

#include "server/http/http_headers.h"
#include "settings/server_enums.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velorin {

class MusicService;

// What the host-selection and URL layer hands the Subsonic and Navidrome clients. The clients
// ask through these; until a part is installed, the operation that needs it fails with
// NotImplementedError (host selection: the connection time-out is raised as if no host answered).
struct SubsonicFamilyLinks {
    // Probes the server's hosts with `path` and `query`; the chosen base URL, or absent.
    std::function<QCoro::Task<std::optional<QString>>(MusicService& client, QString path, QueryItems query)>
        selectHost;
    std::function<QString(MusicService& client, const QString& songId, AudioFormat format,
                          const std::optional<QString>& partKeys, AudioQuality quality)>
        streamUrl;
    std::function<QStringList(MusicService& client, const QString& itemId, const QString& albumTitle,
                              const QString& artistText, const QString& coverArtId, CoverType type)>
        coverUrl;
};

void installSubsonicFamilyLinks(SubsonicFamilyLinks links);
const SubsonicFamilyLinks& subsonicFamilyLinks();

} // namespace velorin
