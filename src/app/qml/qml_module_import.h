#pragma once

// Pulls the static plugin of the Velorin QML module into an executable. A shared module library
// (the dev build) registers the module itself when it is loaded, so there is nothing to pull in.
#ifdef VELORIN_STATIC_QML_PLUGIN
#include <QtQml/QQmlExtensionPlugin>
#define VELORIN_IMPORT_QML_MODULE() Q_IMPORT_QML_PLUGIN(VelorinPlugin)
#else
#define VELORIN_IMPORT_QML_MODULE()
#endif
