#include "app/qml/qml_engine_setup.h"

#include "app/covers/cover_image_provider.h"

#include <QQmlEngine>

namespace velorin {

void prepareQmlEngine(QQmlEngine& engine)
{
    // Qt 6.4 does not search the module resource prefix by itself.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Covers: decoded and scaled off the UI thread ("image://cover/...").
    if (!engine.imageProvider(QStringLiteral("cover")))
        engine.addImageProvider(QStringLiteral("cover"), new CoverImageProvider);
}

QUrl qmlModuleUrl(const QString& relativePath)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Velorin/") + relativePath);
}

QUrl mainWindowUrl()
{
    return qmlModuleUrl(QStringLiteral("qml/Main.qml"));
}

} // namespace velorin
