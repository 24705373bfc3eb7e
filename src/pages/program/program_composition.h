#pragma once

namespace velorin {

// What the pages put into the lower layers before the window starts (the app-wide home model).
// The program and the tests of its composition both call it.
void composeProgram();

} // namespace velorin
