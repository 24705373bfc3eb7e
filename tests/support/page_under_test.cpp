/*
 * Sets up what a page test needs: the QML source that hosts the page, and a server configuration
 * to hand to fake clients.
 */
#include "support/page_under_test.h"

#include "server/config/server_credentials.h"

namespace velorin::test {

// `page` and `extra` are pasted into the source as they stand, so both must be valid QML there.
// The controller is a live object that text cannot hold, so it goes in as the value of the
// pageController property.
bool loadPageOver(QmlTestView& view, const QString& page, QObject* controller, const QString& extra)
{
    // the window's own background lies under every page: without it a dark page shows on white
    return view.load(QmlTestView::withAppLayers(QStringLiteral("Rectangle { anchors.fill: parent; color: AppTheme.background }\n") + page
                                                    + QStringLiteral(" { anchors.fill: parent; controller: pageController; ")
                                                    + extra + QStringLiteral(" }"),
                                                QStringLiteral("property QtObject pageController")),
                     {{QStringLiteral("pageController"), QVariant::fromValue(controller)}});
}

std::shared_ptr<ServerConfig> unreachableServer(MusicServerType kind)
{
    auto credentials = std::make_shared<ServerCredentials>();
    credentials->username = QStringLiteral("ann");
    return ServerConfig::create(kind, {HostInfo{QStringLiteral("http://127.0.0.1:9/"), true}}, {credentials});
}

} // namespace velorin::test
