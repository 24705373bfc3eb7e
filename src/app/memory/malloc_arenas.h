#pragma once

namespace velorin {

// Caps the number of malloc heaps before the first thread starts. glibc gives each thread that
// allocates a heap of its own, up to eight per core; libmpv, the renderer and the database
// worker run dozens of threads, and what each heap has freed stays resident with it.
void limitMallocArenas();

} // namespace velorin
