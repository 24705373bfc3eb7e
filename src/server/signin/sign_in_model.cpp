/*
 * Keeps the sign-in state and its message changing together: listeners hear of both through one
 * signal, after the back-to-idle hook has run on the old values.
 */
#include "server/signin/sign_in_model.h"

#include "server/music_service_manager.h"

namespace velorin {

SignInModel::SignInModel(MusicServiceManager* manager, QObject* parent)
    : QObject(parent), m_manager(manager ? manager : &musicServiceManager())
{
}

void SignInModel::setLoginState(LoginState state, std::optional<QString> message)
{
    const bool backToIdle = m_state != LoginState::idle && state == LoginState::idle;
    if (backToIdle && onBackToIdle)
        onBackToIdle();
    m_state = state;
    m_message = std::move(message);
    emit changed();
}

} // namespace velorin
