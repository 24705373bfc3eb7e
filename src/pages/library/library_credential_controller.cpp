/*
 * Backs one form that edits either a server's alias or its saved password, with m_password
 * choosing the texts and the way of saving. An alias is written to the shared ServerConfig and
 * saved at once, and the page closes. A password goes to an asynchronous task that reports through
 * hooks, and m_busy blocks further saves until it ends.
 */
#include "pages/library/library_credential_controller.h"

#include "app/router/app_router.h"
#include "pages/navigation/page_router.h"
#include "base/task.h"
#include "components/toast/toasts.h"
#include "model/app_localizations.h"
#include "pages/library/stored_server.h"
#include "server/config/music_server_settings.h"
#include "server/config/server_config_list.h"
#include "server/music_service_manager.h"
#include "server/signin/save_password.h"

#include <QPointer>

namespace velorin {

LibraryCredentialController::LibraryCredentialController(QObject* parent) : QObject(parent) {}

void LibraryCredentialController::setServerId(const QString& id)
{
    m_id = id;
    m_server = storedServer(m_config, id);
    emit changed();
}

void LibraryCredentialController::setMode(const QString& mode)
{
    // Anything other than "password" selects the alias form.
    m_password = mode == QLatin1String("password");
    emit changed();
}

QString LibraryCredentialController::title() const
{
    return m_password ? appLocalizations().pick(QStringLiteral("Password"), QStringLiteral("密码"))
                      : appLocalizations().pick(QStringLiteral("Alias"), QStringLiteral("别名"));
}

QString LibraryCredentialController::placeholder() const
{
    return m_password ? appLocalizations().pick(QStringLiteral("New password"), QStringLiteral("新密码")) : title();
}

QString LibraryCredentialController::note() const
{
    return m_password ? appLocalizations().pick(QStringLiteral("Change the login password saved by the application"),
                                                QStringLiteral("调整应用保存的登录密码"))
                      : QString();
}

QString LibraryCredentialController::saveText() { return appLocalizations().pick(QStringLiteral("Save"), QStringLiteral("保存")); }

QString LibraryCredentialController::initialText() const
{
    // The password field starts empty: the stored password is never put on screen.
    if (m_password || !m_server)
        return {};
    return m_server->nickname.value_or(QString());
}

void LibraryCredentialController::save(const QString& text)
{
    // The busy check covers both forms, so an alias cannot be saved either while a password is
    // still being processed.
    if (!m_server || m_busy)
        return;
    if (!m_password) {
        const QString trimmed = text.trimmed();
        // Text of nothing but spaces becomes nullopt rather than an empty alias, and "  home " is
        // stored as "home".
        m_server->nickname = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
        saveServerConfigs();
        showSuccessToast(appLocalizations().pick(QStringLiteral("Save Success"), QStringLiteral("保存成功")));
        pageRouter().pop();
        return;
    }
    // Set before the task starts, so that a second tap finds it. The password is passed on as
    // typed, without the trimming an alias gets.
    m_busy = true;
    emit changed();
    SavePasswordHooks hooks;
    hooks.showSuccessToast = [](const QString& message) { showSuccessToast(message); };
    hooks.showErrorToast = [](const QString& message) { showErrorToast(message); };
    // this page, if it is still the one shown once the server has answered
    hooks.closePage = pageRouter().closerOfTop();
    // The page may be gone before the server answers. The task owns the server pointer, the
    // password and the hooks, so it can finish without the controller; the QPointer guards the
    // reset of m_busy.
    QPointer<LibraryCredentialController> self(this);
    spawn([](QPointer<LibraryCredentialController> self, std::shared_ptr<ServerConfig> server, QString password,
             SavePasswordHooks hooks) -> QCoro::Task<> {
        co_await savePassword(std::move(server), std::move(password), std::move(hooks));
        if (self) {
            self->m_busy = false;
            emit self->changed();
        }
    }(self, m_server, text, std::move(hooks)),
          QStringLiteral("保存密码"));
}

} // namespace velorin
