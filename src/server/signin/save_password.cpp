/*
 * Changes a stored password after proving it. A copy of the server signs in first; the original's
 * credentials keep the old password until that has worked, so a refused attempt leaves nothing to
 * undo. Missing hooks are skipped, except that the save then falls back to saveServerConfigs.
 */
#include "server/signin/save_password.h"

#include "base/logging.h"
#include "base/secret_mask.h"
#include "model/app_localizations.h"
#include "server/config/music_server_settings.h"
#include "server/data/data_support.h"
#include "server/errors/server_request_error.h"
#include "server/signin/copy_server_config.h"

namespace velorin {

QCoro::Task<bool> savePassword(std::shared_ptr<ServerConfig> server, QString newPassword, SavePasswordHooks hooks)
{
    if (!server)
        co_return false;
    const std::shared_ptr<ServerConfig> copy = copyServerConfig(*server, newPassword);
    bool accepted = false;
    std::exception_ptr error;
    try {
        accepted = co_await copy->client->login();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        // For Plex, the demand to choose a server comes as an exception although the password was
        // accepted, so it is turned back into success; other errors are logged and end as a wrong
        // password.
        const auto info = msErrorInfoOf(error);
        if (server->serverType == MusicServerType::plex && info && info->type == MSExceptionType::pleaseSelectPlexServer)
            accepted = true;
        else
            logError(QStringLiteral("修改密码失败：") + maskSecrets(describeError(error)));
    }

    const AppLocalizations& texts = appLocalizations();
    if (!accepted) {
        if (hooks.showErrorToast)
            hooks.showErrorToast(texts.wrongPassword());
        co_return false;
    }
    if (hooks.showSuccessToast)
        hooks.showSuccessToast(texts.pick(QStringLiteral("Save Success"), QStringLiteral("保存成功")));
    if (const auto credentials = currentCredentials(*server))
        credentials->password = newPassword;
    if (hooks.saveConfiguration)
        hooks.saveConfiguration();
    else
        saveServerConfigs();
    if (hooks.closePage)
        hooks.closePage();
    co_return true;
}

} // namespace velorin
