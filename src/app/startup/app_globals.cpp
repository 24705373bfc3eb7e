/*
 * Holds the process-wide start-up values in one object, built on first use.
 */
#include "app/startup/app_globals.h"

namespace velorin {

AppGlobals& appGlobals()
{
    static AppGlobals globals;
    return globals;
}

} // namespace velorin
