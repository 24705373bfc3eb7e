#pragma once

namespace velorin {

class AppRouter;

// The navigator of the window the pages live in (the shell's), for the controllers' pushes and pops.
AppRouter& pageRouter();

} // namespace velorin
