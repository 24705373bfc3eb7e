#pragma once

#include <QCoro/QCoroTask>

#include <functional>

namespace velorin {

// Runs a server call; true when it completes. A failure is shown with showErrorToast: "Request
// resource not found" for a server error of type notFound, else the failure's own message.
QCoro::Task<bool> runServerAction(std::function<QCoro::Task<>()> call);

} // namespace velorin
