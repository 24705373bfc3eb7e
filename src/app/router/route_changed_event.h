#pragma once

#include "model/enums.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace velorin {

// What a page shows of itself to the navigation listeners: its route name (none for unnamed
// routes) and its arguments (path parameters, then the location's query parameters).
struct RouteSettings {
    std::optional<QString> name;
    QVariantMap arguments;
    QString location;   // the path with its query, as navigated to

    friend bool operator==(const RouteSettings&, const RouteSettings&) = default;
};

// One navigation of the shell navigator. push: the pushed route and the one below; pop: the
// popped route and the one now on top; remove: the removed route and the one below; replace:
// the new route and the old one.
struct RouteChangedEvent {
    RouteChangedType type = RouteChangedType::didPush;
    std::optional<RouteSettings> route;
    std::optional<RouteSettings> previousRoute;
};

} // namespace velorin
