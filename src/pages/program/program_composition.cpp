#include "pages/program/program_composition.h"

#include "pages/home/home_model.h"

namespace velorin {

void composeProgram()
{
    installHomeModel();
}

} // namespace velorin
