#pragma once

class QThreadPool;

namespace velorin {

// The pool for the program's own background work (decoding replies, building rows, indexes,
// checkpoints). Not Qt's global pool: software painting splits large fills and image conversions
// over that one and waits for them within the frame, so work of ours there, run below the window,
// would hold frames back behind a sync. Its threads end with the application object.
QThreadPool& workerPool();

} // namespace velorin
