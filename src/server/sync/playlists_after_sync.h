#pragma once

#include "server/sync/library_sync_service.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace velorin {

class EventBus;
class MusicService;

// Completes once no library synchronisation runs: at once when none does, otherwise when the
// one running (and any that starts before it has ended) is over.
QCoro::Task<> librarySyncsEnded(LibrarySyncService& service, EventBus& bus);

// The playlist step alone, once the synchronisations running now have ended: a running one may
// have read a playlist before the caller's last change to it, and would store it after any
// step that runs beside it (which it turns away). What this stores was read after the call.
QCoro::Task<> syncPlaylistsAfterRunningSyncs(LibrarySyncService& service, EventBus& bus,
                                             std::shared_ptr<MusicService> client);

} // namespace velorin
