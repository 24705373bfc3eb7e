#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace velorin {

// What a route's builder sees of one navigation.
struct RouteMatch {
    QVariantMap pathParameters;
    QVariantMap query;
    QString rawQuery;    // the query text as the location holds it
    QVariant extra;
    bool tvMode = false;
};

// The page a route builds: the page's type name and the values it is built with.
struct RoutePageSpec {
    QString page;
    QVariantMap properties;
};

// A page of the route table: its type name and where its QML lives in the module.
struct RoutePageFile {
    QString page;
    QString file;   // relative to the module's folder, e.g. "pages/downloads/DownloadsPage.qml"
};

struct RouteDefinition {
    std::optional<QString> name;   // none for unnamed routes
    QString path;                  // "/" and "/now_playing" at the top; children relative to "/"
    RoutePageFile desktop;
    std::optional<RoutePageFile> tv;   // the TV form, where it is another page than the desktop's
    std::function<QVariantMap(const RouteMatch&)> properties;   // empty: the page takes none
    // "/now_playing" has a plain builder: its page is named by the route name or, without one, its path.
    bool plainBuilder = false;

    bool isChild() const { return !path.startsWith(u'/'); }
    const RoutePageFile& pageFor(bool tvMode) const { return tvMode && tv ? *tv : desktop; }
    RoutePageSpec build(const RouteMatch& match) const;
    // The location of the route with these path parameters (each percent-encoded).
    QString locationFor(const QVariantMap& pathParameters) const;
};

// "/" first, then "/now_playing", then the children of "/" in the order they are matched.
const QList<RouteDefinition>& routeTable();

// The route a location's path matches (the first in table order) with its path parameters.
struct RouteLookup {
    const RouteDefinition* route = nullptr;
    QVariantMap pathParameters;
};
RouteLookup findRoute(const QString& path);
const RouteDefinition* findRouteByName(const QString& name);

// The page shown for a location that matches no route.
inline constexpr const char* kRouteErrorPage = "RouteErrorPage";

} // namespace velorin
