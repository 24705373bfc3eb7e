/*
 * Checks that a chosen host answers, then installs the list and the choice together. Nothing is
 * written before the check has passed, and a ping that throws counts as no answer.
 */
#include "server/hosts/switch_to_host.h"

#include "server/config/music_service_config.h"
#include "server/hosts/host_changed_event.h"
#include "server/music_service.h"

#include <QPointer>

namespace velorin {

QCoro::Task<bool> switchToHost(MusicService& client, HostInfo host, QList<HostInfo> hosts)
{
    const QPointer<MusicService> guard(&client);
    const qsizetype position = hosts.indexOf(host);
    if (hosts.isEmpty() || position < 0)
        co_return false;
    bool usable = host.url == client.currentBaseUrl();
    if (!usable) {
        try {
            usable = co_await client.pingHost(host.url);
        } catch (...) {
            usable = false;
        }
        if (!guard)
            co_return false;
    }
    if (!usable)
        co_return false;
    // The position refers to the new list, so the list goes in first; listeners are told once both
    // agree.
    client.server().hosts = hosts;
    client.setHostIndex(int(position));
    announceHostChanged(client);
    client.server().notifyChanged();
    co_return true;
}

} // namespace velorin
