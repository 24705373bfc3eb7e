#pragma once

#include <QUrl>

class QQmlEngine;

namespace velorin {

// Everything an engine needs before it loads a file of the Velorin module; the program, the
// screenshot tool and the page tests all go through it, so they see the same module.
void prepareQmlEngine(QQmlEngine& engine);

// The module's resource folder and its main window file.
QUrl qmlModuleUrl(const QString& relativePath);
QUrl mainWindowUrl();

} // namespace velorin
