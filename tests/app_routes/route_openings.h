#pragma once

#include "walk_program.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace velorin::test {

// One way the walk opens a route: the location and extra its callers hand over, and what the
// page shows once the synced library's data is there.
struct RouteOpening {
    QString label;
    std::function<QString(const WalkRows&)> location;
    std::function<QVariant(const WalkRows&)> extra;          // empty: none
    std::function<QStringList(const WalkRows&)> expect;      // empty: the page shows some text
    // the TV layout's page shows other texts; empty: the same as `expect`
    std::function<QStringList(const WalkRows&)> expectTv;
};

// The openings of each route, keyed by the route's path as the route table spells it. A route
// of the table that is not here has no row of the walk but a failing one.
const QHash<QString, QList<RouteOpening>>& routeOpenings();

} // namespace velorin::test
