/*
 * Turns the stored server configurations into display rows and passes taps on to the router or the
 * setup model. rows() reads the configuration anew on each call and keeps no copy, so a saved
 * server, a change in the setup model or a new configuration needs just the changed() signal. The
 * two free functions build a row's title and subtitle from a ServerConfig alone.
 */
#include "pages/library/library_list_controller.h"

#include "app/pictures/app_pictures.h"
#include "app/models/server_setup_model.h"
#include "app/router/app_router.h"
#include "pages/navigation/page_router.h"
#include "model/app_localizations.h"
#include "pages/server_setup/sign_in_form_rules.h"
#include "server/config/music_server_saved_event.h"
#include "server/config/music_service_config.h"
#include "server/config/server_config_list.h"
#include "server/config/server_credentials.h"
#include "server/music_service_manager.h"

#include <QUrl>

namespace velorin {

QString serverListTitle(const ServerConfig& server)
{
    // An alias that is set but empty counts as none.
    if (server.nickname && !server.nickname->isEmpty())
        return *server.nickname;
    return serverKindDisplayName(server.serverType);
}

QString serverListSubtitle(const ServerConfig& server)
{
    QString address;
    if (!server.hosts.isEmpty()) {
        const QUrl url(server.hosts.first().url);
        address = url.host().isEmpty() ? server.hosts.first().url : url.host();
        if (url.port() > 0)
            address += u':' + QString::number(url.port());
    } else if (const auto credentials = server.credentialsFor(server.username()); credentials && credentials->qcId) {
        address = *credentials->qcId;
    }
    QStringList parts;
    // Empty parts are dropped before joining, so a missing address or user leaves no stray
    // separator.
    for (const QString& part : {address, server.username()})
        if (!part.isEmpty())
            parts << part;
    return parts.join(QStringLiteral(" · "));
}

LibraryListController::LibraryListController(QObject* parent) : QObject(parent)
{
    m_saved = appEventBus().on<MusicServerSavedEvent>(this, [this](const MusicServerSavedEvent&) { emit changed(); });
}

QString LibraryListController::title()
{
    return appLocalizations().pick(QStringLiteral("Library List"), QStringLiteral("资料库列表"));
}

QString LibraryListController::addText() { return appLocalizations().pick(QStringLiteral("Add"), QStringLiteral("添加")); }

MusicServiceConfig* LibraryListController::configuration() const
{
    // A configuration set on the controller wins over the manager's. The result can still be null,
    // which rows() answers with an empty list.
    return m_config ? m_config : musicServiceManager().configuration();
}

void LibraryListController::setSetup(QObject* setup)
{
    // Drops the old model's connections first; otherwise it would go on triggering redraws here
    // after being replaced.
    if (m_setup)
        disconnect(m_setup, nullptr, this, nullptr);
    m_setup = setup;
    // An object of another type is kept but not listened to, and add() then does nothing.
    if (auto* model = qobject_cast<ServerSetupModel*>(setup))
        connect(model, &ServerSetupModel::changed, this, &LibraryListController::changed);
    emit changed();
}

QVariantList LibraryListController::rows() const
{
    QVariantList out;
    const MusicServiceConfig* config = configuration();
    if (!config)
        return out;
    const QString usingText = appLocalizations().pick(QStringLiteral("Using"), QStringLiteral("使用中"));
    for (const auto& server : serverConfigList(*config)) {
        // "using" carries the text to display, not a flag: it is empty for every server but the
        // current one.
        const bool current = config->currentServerId == server->id();
        out << QVariantMap{{QStringLiteral("id"), server->id()},
                           {QStringLiteral("title"), serverListTitle(*server)},
                           {QStringLiteral("subtitle"), serverListSubtitle(*server)},
                           {QStringLiteral("logo"), pictureUrl(serverKindLogoFile(server->serverType))},
                           {QStringLiteral("using"), current ? usingText : QString()}};
    }
    return out;
}

void LibraryListController::open(const QString& serverId)
{
    pageRouter().pushNamed(QStringLiteral("librarySettings"), {{QStringLiteral("id"), serverId}});
}

void LibraryListController::add()
{
    if (auto* model = qobject_cast<ServerSetupModel*>(m_setup.data()))
        model->openForAnotherServer();
}

} // namespace velorin
