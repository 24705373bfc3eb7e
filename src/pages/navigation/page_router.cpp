/*
 * Passes on the router held by the shell context; nothing is created here.
 */
#include "pages/navigation/page_router.h"

#include "app/shell/shell_context.h"

namespace velorin {

AppRouter& pageRouter() { return ShellContext::instance().router(); }

} // namespace velorin
