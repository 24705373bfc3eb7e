/*
 * Gives all callers one shared synchronisation state, built on first call.
 */
#include "server/sync/library_sync_service.h"

namespace velorin {

LibrarySyncService& librarySyncService()
{
    static LibrarySyncService service;
    return service;
}

} // namespace velorin
