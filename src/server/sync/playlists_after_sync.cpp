#include "server/sync/playlists_after_sync.h"

#include "base/event_bus.h"
#include "server/music_service.h"
#include "server/sync/library_sync.h"
#include "server/sync/sync_events.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

#include <chrono>

namespace velorin {

namespace {

// A synchronisation whose end went untold (its frame destroyed) still clears its id: the id is
// looked at again at the latest after this.
constexpr std::chrono::milliseconds kLookAgain{1000};

} // namespace

QCoro::Task<> librarySyncsEnded(LibrarySyncService& service, EventBus& bus)
{
    while (service.syncId) {
        QTimer wake;
        wake.setSingleShot(true);
        const Subscription ended = bus.on<LibrarySyncEndedEvent>(&wake, [&wake](const LibrarySyncEndedEvent&) { wake.start(0); });
        wake.start(kLookAgain);
        co_await wake;
    }
}

QCoro::Task<> syncPlaylistsAfterRunningSyncs(LibrarySyncService& service, EventBus& bus,
                                             std::shared_ptr<MusicService> client)
{
    co_await librarySyncsEnded(service, bus);
    // Nothing ran between the last look and this step's own: it is not turned away.
    co_await syncPlaylists(service, newSyncId(6), std::move(client));
}

} // namespace velorin
