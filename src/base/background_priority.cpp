#include "base/background_priority.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <algorithm>

namespace velorin {

void runThisThreadBelowTheWindow(BackgroundPriority priority)
{
#ifdef Q_OS_LINUX
    thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
    // Nice 10 gives a thread about a tenth of the share of one at 0 on a contended core; the
    // database thread stays nearer, since a page's reads queue behind its work.
    const int step = priority == BackgroundPriority::pool ? 10 : 5;
    const auto thread = id_t(::syscall(SYS_gettid));
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, thread);
    if (errno != 0)
        return;
    ::setpriority(PRIO_PROCESS, thread, std::min(19, now + step));
#else
    Q_UNUSED(priority);
#endif
}

} // namespace velorin
