#include "base/freed_memory.h"

// Any C library header says which C library this is; without one __GLIBC__ is never defined.
#include <cstdlib>

#include <QtGlobal>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velorin {

void releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void boundRetainedMemory()
{
#if defined(__GLIBC__)
    constexpr int kBytes = 256 * 1024;
    static const bool bounded = [] {
        mallopt(M_MMAP_THRESHOLD, kBytes);
        mallopt(M_TRIM_THRESHOLD, kBytes);
        return true;
    }();
    Q_UNUSED(bounded);
#endif
}

} // namespace velorin
