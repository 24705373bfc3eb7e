#pragma once

#include "server/config/server_config.h"
#include "settings/server_enums.h"

#include <QString>

#include <memory>

namespace velorin {

// What a cover picture needs: the item on its server and the texts the custom cover API and
// the Audio Station cover lookup ask by.
struct CoverRequest {
    CoverType type = CoverType::song;
    QString id;          // the item id on the server
    QString coverArtId;  // the server's cover-art id or picture URL; may be empty
    QString title;
    QString album;
    QString artist;      // the artist text of the item
    std::shared_ptr<ServerConfig> server;  // none: the current server
};

} // namespace velorin
