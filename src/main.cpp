#include "app/startup/app_main.h"
#include "pages/home/home_model.h"

#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(VelorinPlugin)

int main(int argc, char* argv[])
{
    velorin::installHomeModel();
    return velorin::runMain(argc, argv);
}
