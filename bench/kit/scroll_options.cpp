/*
 * Registers pointers to the object's own fields, so it must outlive the parse.
 */
#include "kit/scroll_options.h"

#include "kit/command_line.h"

namespace velorin::bench {

void ScrollOptions::addTo(CommandLine& options)
{
    options.option("runs", &runs);
    options.option("step", &step);
}

} // namespace velorin::bench
