#pragma once

#include "server/config/server_config.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace velorin {

// What the server page lends the password change: its toasts, its close and the save of the
// configuration (the save of "music_server" unless replaced).
struct SavePasswordHooks {
    std::function<void(const QString&)> showSuccessToast;
    std::function<void(const QString&)> showErrorToast;
    std::function<void()> closePage;
    std::function<void()> saveConfiguration;
};

// Signs a copy of the server in with the new password; only when that works is the password
// stored. For Plex the account sign-in is what the password proves, so a copy that signs in but
// has no server chosen counts as success. Answers whether the password was stored.
QCoro::Task<bool> savePassword(std::shared_ptr<ServerConfig> server, QString newPassword, SavePasswordHooks hooks = {});

} // namespace velorin
