#pragma once

namespace velorin {

// Hands the heap's free pages back to the system. After a burst of work spread over many
// threads (a library sync), each thread's malloc arena keeps what it freed; the next burst
// then adds to that instead of reusing it. Takes a few milliseconds: not for the UI thread.
void releaseFreedMemory();

// Fixes the sizes above which the heap hands memory straight back: a block of 256 KiB or more
// (a reply, a page of rows) is mapped on its own and unmapped when freed, and a thread's heap
// gives back what it frees at its top beyond that. glibc would otherwise raise both after each
// large block freed, until every thread's heap keeps megabytes it no longer uses. Once per
// process, before the threads that build and free such blocks start.
void boundRetainedMemory();

} // namespace velorin
