#include "app/qml/qml_engine_setup.h"

#include <QQmlEngine>

namespace velorin {

void prepareQmlEngine(QQmlEngine& engine)
{
    // Qt 6.4 does not search the module resource prefix by itself.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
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
