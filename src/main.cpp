#include "app/startup/app_main.h"

int main(int argc, char* argv[])
{
    return velorin::runMain(argc, argv);
}
