#pragma once

#include "server/config/server_config.h"
#include "support/qml_test_view.h"

#include <QObject>
#include <QString>

#include <memory>

namespace velorin::test {

// Loads `page` (a page type of the Velorin module) filling the view, below the app-wide layers,
// over the controller the test made: "<page> { anchors.fill: parent; controller: …; <extra> }".
bool loadPageOver(QmlTestView& view, const QString& page, QObject* controller, const QString& extra = {});

// A server of `kind` for user "ann" on a loopback port nothing answers on, for fake clients.
std::shared_ptr<ServerConfig> unreachableServer(MusicServerType kind);

} // namespace velorin::test
