#pragma once

#include <QByteArray>

namespace velorin {

class RendererProbe;

// Whether an OpenGL renderer string names a rasteriser that runs on the processor (Mesa's
// llvmpipe, softpipe or swrast, OpenSWR).
bool isSoftwareRasteriser(const QByteArray& glRenderer);

// Whether the user chose a scene graph backend (QT_QUICK_BACKEND, QSG_RHI_BACKEND).
bool sceneGraphChosenByUser();

// Before the first window: where OpenGL is drawn by the processor, Qt Quick's own software
// renderer draws the window instead. It repaints only what changed (a second's tick of the time
// line, not the whole window); through OpenGL every frame is drawn whole, at several
// milliseconds of processor time each. The driver is asked through `probe` when it started (the
// program then never loads a driver it does not draw with), else in this process. Nothing when
// the user chose a scene graph backend.
void useSoftwareSceneGraphWithoutGpu(RendererProbe& probe);

} // namespace velorin
