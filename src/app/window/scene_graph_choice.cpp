#include "app/window/scene_graph_choice.h"

#include "base/logging.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace velorin {

bool isSoftwareRasteriser(const QByteArray& glRenderer)
{
    const QByteArray renderer = glRenderer.toLower();
    return renderer.contains("llvmpipe") || renderer.contains("softpipe") || renderer.contains("swrast")
        || renderer.contains("software rasterizer") || renderer.contains("swr (");
}

void useSoftwareSceneGraphWithoutGpu()
{
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
        return;
    QOpenGLContext context;
    if (!context.create())
        return;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface))
        return;
    const QByteArray renderer(reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER)));
    context.doneCurrent();
    if (!isSoftwareRasteriser(renderer))
        return;
    logInfo(QStringLiteral("OpenGL is drawn by the processor (%1): the window uses the software renderer")
                .arg(QString::fromUtf8(renderer)));
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

} // namespace velorin
