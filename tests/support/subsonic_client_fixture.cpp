/*
 * Runs a call and turns a std::exception it throws into server error info; other exceptions pass
 * through to the caller.
 */
#include "support/subsonic_client_fixture.h"

#include "server/errors/server_request_error.h"

namespace velorin::test {

std::optional<MSErrorInfo> errorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& error) {
        return msErrorInfoOf(error);
    }
    return std::nullopt;
}

} // namespace velorin::test
