#include "app/window/scene_graph_choice.h"

#include "app/window/renderer_probe.h"
#include "base/logging.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

namespace velorin {

namespace {

// Far more than a driver takes to answer, even on a busy machine; a child that hangs in its
// driver does not keep the window from showing.
constexpr int kProbeTimeoutMs = 10000;

} // namespace

bool isSoftwareRasteriser(const QByteArray& glRenderer)
{
    const QByteArray renderer = glRenderer.toLower();
    return renderer.contains("llvmpipe") || renderer.contains("softpipe") || renderer.contains("swrast")
        || renderer.contains("software rasterizer") || renderer.contains("swr (");
}

bool sceneGraphChosenByUser()
{
    return !qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND");
}

void useSoftwareSceneGraphWithoutGpu(RendererProbe& probe)
{
    if (sceneGraphChosenByUser())
        return;
    const QByteArray renderer = probe.started() ? probe.rendererName(kProbeTimeoutMs) : openGlRendererName();
    if (!isSoftwareRasteriser(renderer))
        return;
    logInfo(QStringLiteral("OpenGL is drawn by the processor (%1): the window uses the software renderer")
                .arg(QString::fromUtf8(renderer)));
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

} // namespace velorin
