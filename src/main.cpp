/*
 * Composes the program before runMain starts, whose result becomes the exit code.
 */
#include "app/startup/app_main.h"
#include "pages/program/program_composition.h"

#include "app/qml/qml_module_import.h"

VELORIN_IMPORT_QML_MODULE()

int main(int argc, char* argv[])
{
    velorin::composeProgram();
    return velorin::runMain(argc, argv);
}
