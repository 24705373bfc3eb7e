/*
 * Holds the state of the server chooser as plain fields whose setters share one signal, and tells
 * from the stored configuration whether a server exists.
 */
#include "app/models/server_setup_model.h"

#include "server/config/music_service_config.h"
#include "server/music_service_manager.h"

namespace velorin {

ServerSetupModel::ServerSetupModel(bool hasServers, QObject* parent) : QObject(parent), m_showSetup(!hasServers) {}

void ServerSetupModel::setShowSetup(bool show)
{
    m_showSetup = show;
    emit changed();
}

void ServerSetupModel::setCancellable(bool cancellable)
{
    m_cancellable = cancellable;
    emit changed();
}

void ServerSetupModel::openForAnotherServer()
{
    // Both flags are set before the single signal, so no listener sees the chooser shown without
    // its Cancel.
    m_cancellable = true;
    m_showSetup = true;
    emit changed();
}

void ServerSetupModel::signInToLibrary(const QString& serverId, int kind)
{
    m_adoptedServerId = serverId;
    m_adoptedKind = kind;
    m_showSetup = true;
    emit changed();
}

// Resets both fields together, without a signal and without hiding the chooser.
void ServerSetupModel::clearAdoption()
{
    m_adoptedServerId.clear();
    m_adoptedKind = -1;
}

bool hasConfiguredServers()
{
    const MusicServiceConfig* config = musicServiceManager().configuration();
    return config && !config->servers().empty();
}

} // namespace velorin
