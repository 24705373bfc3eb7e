#include "app/memory/malloc_arenas.h"

#include <malloc.h>

namespace velorin {

void limitMallocArenas()
{
    // The window's thread keeps the main heap; the others share these.
    mallopt(M_ARENA_MAX, 2);
}

} // namespace velorin
