#include "app/startup/app_main.h"
#include "pages/home/home_model.h"

#include "app/qml/qml_module_import.h"

VELORIN_IMPORT_QML_MODULE()

int main(int argc, char* argv[])
{
    velorin::installHomeModel();
    return velorin::runMain(argc, argv);
}
