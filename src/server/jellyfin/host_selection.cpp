/*
 * Holds the program's one host-selection callback; it starts empty, and calling it then throws
 * std::bad_function_call, so test it first.
 */
#include "server/jellyfin/host_selection.h"

namespace velorin {

namespace {

HostSelection& installed()
{
    static HostSelection selection;
    return selection;
}

} // namespace

void setHostSelection(HostSelection selection) { installed() = std::move(selection); }

const HostSelection& hostSelection() { return installed(); }

} // namespace velorin
