#pragma once

#include <QByteArray>

namespace velorin {

// Whether an OpenGL renderer string names a rasteriser that runs on the processor (Mesa's
// llvmpipe, softpipe or swrast, OpenSWR).
bool isSoftwareRasteriser(const QByteArray& glRenderer);

// Before the first window: where OpenGL is drawn by the processor, Qt Quick's own software
// renderer draws the window instead. It repaints only what changed (a second's tick of the time
// line, not the whole window); through OpenGL every frame is drawn whole, at several
// milliseconds of processor time each. Nothing when the user chose a scene graph backend.
void useSoftwareSceneGraphWithoutGpu();

} // namespace velorin
