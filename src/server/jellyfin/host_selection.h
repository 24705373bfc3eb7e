#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace velorin {

class MusicService;

// Finds a reachable host of the client's server by probing `probePath` on each, makes it the
// current host and answers its base URL, or none. The host-selection module installs it;
// until then a connection time-out is raised as if no other host answered.
using HostSelection = std::function<QCoro::Task<std::optional<QString>>(MusicService& client, QString probePath)>;

void setHostSelection(HostSelection selection);
const HostSelection& hostSelection();

} // namespace velorin
