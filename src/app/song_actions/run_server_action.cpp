/*
 * Awaits a server call and turns whatever it throws into an error toast and a false answer, so
 * callers need no handler of their own.
 */
#include "app/song_actions/run_server_action.h"

#include "components/texts/app_texts.h"
#include "components/toast/toasts.h"
#include "server/errors/server_request_error.h"
#include "server/http/http_error.h"

#include <exception>

namespace velorin {

namespace {

QString failureMessage(std::exception_ptr failure)
{
    const std::optional<MSErrorInfo> info = msErrorInfoOf(failure);
    // Checked before the exception's own text, so a missing resource gets the same wording
    // whatever the server wrote.
    if (info && info->type == MSExceptionType::notFound)
        return AppTexts::requestResourceNotFound();
    try {
        std::rethrow_exception(failure);
    } catch (const HttpError& error) {
        return error.message();
    } catch (const MSException& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    return AppTexts::unknownError();
}

} // namespace

QCoro::Task<bool> runServerAction(std::function<QCoro::Task<>()> call)
{
    std::exception_ptr failure;
    try {
        // The function object lives in this coroutine's frame, so a lambda's captures stay valid
        // while its task is suspended.
        co_await call();
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    showErrorToast(failureMessage(failure));
    co_return false;
}

} // namespace velorin
