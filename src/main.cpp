#include "app/startup/app_main.h"

#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(VelorinPlugin)

int main(int argc, char* argv[])
{
    return velorin::runMain(argc, argv);
}
