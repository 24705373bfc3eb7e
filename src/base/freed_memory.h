#pragma once

namespace velorin {

// Hands the heap's free pages back to the system. After a burst of work spread over many
// threads (a library sync), each thread's malloc arena keeps what it freed; the next burst
// then adds to that instead of reusing it. Takes a few milliseconds: not for the UI thread.
void releaseFreedMemory();

} // namespace velorin
