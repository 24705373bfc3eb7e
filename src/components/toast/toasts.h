#pragma once

#include <QString>

#include <optional>

namespace velorin {

// The feedback calls every page uses; they return at once and need no page.
void showSuccessToast(const QString& message);
void showWarningToast(const QString& message);
// Without a message: "Unknown Error" in the text set in force.
void showErrorToast(const std::optional<QString>& message = std::nullopt);
void showPlainToast(const QString& message);

// Opens the modal loading overlay, or refreshes its box in place while it is open.
// Without a message: "Loading..."; with a progress fraction the box shows a ring filled to it.
void showLoading(const std::optional<QString>& message = std::nullopt,
                 std::optional<double> progress = std::nullopt);
// Closes the overlay; nothing happens when none is open.
void hideLoading();

// Shows the overlay for its lifetime: every path out of the caller's scope (a return, an
// exception, a cancelled coroutine) hides it, so a failed operation cannot leave the window blocked.
class LoadingGuard {
public:
    explicit LoadingGuard(const std::optional<QString>& message = std::nullopt,
                          std::optional<double> progress = std::nullopt);
    ~LoadingGuard();
    LoadingGuard(const LoadingGuard&) = delete;
    LoadingGuard& operator=(const LoadingGuard&) = delete;

    // Refreshes the box in place (for running progress such as "3/10").
    void update(const QString& message, std::optional<double> progress = std::nullopt);
};

} // namespace velorin
