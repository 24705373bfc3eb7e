#include "player/dlna/program_dlna_player.h"

#include "cache/caching_proxy_control.h"
#include "player/dlna/cast_gateway.h"
#include "player/dlna/dlna_player.h"
#include "player/dlna/upnp_dlna_client.h"
#include "player/player_service.h"

namespace velorin {

std::unique_ptr<PlayerBackend> makeProgramDlnaPlayer(QueueControl& controller)
{
    const PlaybackSettings* settings = PlayerService::instance().settings();
    if (!settings)
        return nullptr;
    auto* client = new UpnpDlnaClient();
    auto* gateway = new CastGateway();
    DlnaPlayer::Options options;
    options.castUrl = [gateway](const QueueItem& item, const DlnaRenderer& renderer) -> QCoro::Task<QString> {
        const QUrl url = gateway->open(renderer.address(), QUrl(queueItemStreamUrl(item)), queueItemRequestHeaders(item));
        co_return url.toString();
    };
    auto player = std::make_unique<DlnaPlayer>(controller, *settings, *client, std::move(options));
    client->setParent(player.get());
    gateway->setParent(player.get());
    client->start();
    return player;
}

} // namespace velorin
