#pragma once

namespace velorin {

// How far below the window's threads (its UI loop and render thread) a background thread runs.
enum class BackgroundPriority {
    // The worker pool: decoding replies, building rows, scanning files; nobody waits on one job.
    pool,
    // The database thread: a sync's writes, but also the reads a page waits for.
    database,
};

// Lowers the calling thread's scheduling priority once, so on a busy machine the render thread
// wins a core over the sync's work. Linux ignores thread priorities under SCHED_OTHER (what
// QThread::setPriority sets), but its nice value is per thread: this raises that one thread's.
// Nothing on other systems.
void runThisThreadBelowTheWindow(BackgroundPriority priority);

} // namespace velorin
