/*
 * Keeps one exchange in a function-local static, built on first use; a new one replaces it, and an
 * empty optional clears it.
 */
#include "server/http/last_lyric_api_request.h"

namespace velorin {

namespace {
std::optional<LastLyricApiRequest>& stored()
{
    static std::optional<LastLyricApiRequest> last;
    return last;
}
} // namespace

std::optional<LastLyricApiRequest> lastLyricApiRequest()
{
    return stored();
}

void setLastLyricApiRequest(std::optional<LastLyricApiRequest> request)
{
    stored() = std::move(request);
}

} // namespace velorin
