/*
 * Keeps the stack of pages and moves it by locations, route names and pops. A location is looked
 * up in the route table and built into an entry with its own state object; the stack changes
 * first, then navigation events go out on the bus and signals tell the view. Index 0 stays
 * occupied from the constructor on, which is why the top can be read without a check. Pushes that
 * wait for a result are answered last, through the notifier their entry carries.
 */
#include "app/router/app_router.h"

#include "app/startup/app_globals.h"
#include "base/event_bus.h"
#include "base/logging.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QQmlEngine>
#include <QUrlQuery>

namespace velorin {
namespace {

bool segmentsEmpty(const QString& location)
{
    // Looks at the path alone, so "/?x=1" counts as the root too.
    return QUrl(location).path().split(u'/', Qt::SkipEmptyParts).isEmpty();
}

// Deleted once the events of the moment are through: the page item that uses its objects goes
// in the same turn. Its entry owns it, never the QML engine that is handed it.
std::shared_ptr<RouteState> newRouteState()
{
    auto* state = new RouteState;
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    return std::shared_ptr<RouteState>(state, [](RouteState* made) { made->deleteLater(); });
}

// The signal's argument, however the awaiter wraps it.
QVariant popResult(const QVariant& result) { return result; }
QVariant popResult(const std::optional<QVariant>& result) { return result.value_or(QVariant()); }

} // namespace

AppRouter::AppRouter(bool tvMode, EventBus& bus, QObject* parent)
    : QObject(parent), m_tvMode(tvMode), m_bus(bus)
{
    // The first push fills index 0; its event has no previous route, and no signal can be
    // connected yet.
    bool matched = false;
    pushPage(pageFor(QStringLiteral("/"), {}, &matched));
}

AppRouter::~AppRouter() = default;

AppRouter& AppRouter::instance()
{
    static AppRouter* router = new AppRouter(appGlobals().isTvMode, appEventBus());
    return *router;
}

RoutePage AppRouter::pageFor(const QString& location, const QVariant& extra, bool* matched) const
{
    const QUrl url(location);
    const RouteLookup lookup = findRoute(url.path(QUrl::FullyEncoded));
    RouteMatch match;
    match.pathParameters = lookup.pathParameters;
    match.rawQuery = url.query(QUrl::FullyEncoded);
    // A repeated key keeps its last value: a=1&a=2 leaves a as "2", while the raw query above
    // still holds both.
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        match.query.insert(key, value);
    match.extra = extra;
    match.tvMode = m_tvMode;

    RoutePage page;
    page.state = newRouteState();
    page.key = location;
    page.settings.location = location;
    if (!lookup.route) {
        logWarning(QStringLiteral("未找到页面：") + location);
        page.page = QString::fromLatin1(kRouteErrorPage);
        page.properties = {{QStringLiteral("location"), location}};
        *matched = false;
        return page;
    }
    *matched = true;
    const RouteDefinition& route = *lookup.route;
    const RoutePageSpec spec = route.build(match);
    page.page = spec.page;
    page.properties = spec.properties;
    // a query parameter overrides a path parameter of the same name
    page.settings.arguments = match.pathParameters;
    for (auto it = match.query.cbegin(); it != match.query.cend(); ++it)
        page.settings.arguments.insert(it.key(), it.value());
    // A route with a plain builder always shows a name, its path if it has none; other routes may
    // stay unnamed.
    page.settings.name = route.plainBuilder ? std::optional<QString>(route.name.value_or(route.path)) : route.name;
    return page;
}

void AppRouter::post(RouteChangedType type, const RoutePage* route, const RoutePage* previous)
{
    // The settings are copied into the event before it is fired, so listeners never depend on the
    // pointers into the page list.
    RouteChangedEvent event;
    event.type = type;
    if (route)
        event.route = route->settings;
    if (previous)
        event.previousRoute = previous->settings;
    m_bus.fire(event);
}

void AppRouter::pushPage(RoutePage page)
{
    // pageFor leaves the notifier null, so it must be set before the entry can leave the stack.
    page.popNotifier = std::make_shared<PopNotifier>();
    m_pages.append(std::move(page));
    post(RouteChangedType::didPush, &m_pages.last(), m_pages.size() > 1 ? &m_pages[m_pages.size() - 2] : nullptr);
    // past the bound the oldest entries above "/" go, each as a removal of the route below it
    QList<RoutePage> removed;
    // With 50 entries a push makes 51, and the one at index 1 goes; "/" at index 0 is never taken.
    while (m_pages.size() > kHistoryBound) {
        removed.append(m_pages.takeAt(1));
        post(RouteChangedType::didRemove, &removed.last(), &m_pages.first());
    }
    emit pagePushed(int(m_pages.size() - 1));
    emit stackChanged();
    // Answered only once the stack and its signals are settled; the local list keeps the notifiers
    // alive until then.
    for (const RoutePage& gone : std::as_const(removed))
        emit gone.popNotifier->popped(QVariant());
}


bool AppRouter::push(const QString& location, const QVariant& extra)
{
    bool matched = false;
    pushPage(pageFor(location, extra, &matched));
    return matched;
}

bool AppRouter::pushNamed(const QString& name, const QVariantMap& pathParameters, const QVariantMap& query,
                          const QVariant& extra)
{
    const RouteDefinition* route = findRouteByName(name);
    if (!route) {
        logWarning(QStringLiteral("未找到页面：") + name);
        // An unknown name is tried as a path of its own, so an entry is pushed in this case too,
        // as pushNamedAndWait needs.
        return push(QStringLiteral("/") + name, extra);
    }
    return push(locationOf(route->locationFor(pathParameters), query), extra);
}

QCoro::Task<QVariant> AppRouter::pushAndWait(QString location, QVariant extra)
{
    push(location, extra);
    // The coroutine holds its own share, so the notifier it waits on outlives the entry.
    const std::shared_ptr<PopNotifier> notifier = m_pages.last().popNotifier;
    co_return popResult(co_await qCoro(notifier.get(), &PopNotifier::popped));
}

QCoro::Task<QVariant> AppRouter::pushNamedAndWait(QString name, QVariantMap pathParameters, QVariantMap query,
                                                  QVariant extra)
{
    pushNamed(name, pathParameters, query, extra);
    const std::shared_ptr<PopNotifier> notifier = m_pages.last().popNotifier;
    co_return popResult(co_await qCoro(notifier.get(), &PopNotifier::popped));
}

bool AppRouter::pop(const QVariant& result)
{
    if (!canPop())
        return false;
    // Taken off before the event is posted, so the last page is already the one now on top. The
    // copy keeps the page's state and notifier until the result is delivered.
    const RoutePage popped = m_pages.takeLast();
    post(RouteChangedType::didPop, &popped, &m_pages.last());
    emit pagePopped();
    emit stackChanged();
    emit popped.popNotifier->popped(result);
    return true;
}

std::function<void()> AppRouter::closerOfTop()
{
    // Every entry has its own state object, so comparing it tells this entry from a later one at
    // the same location. The weak pointer does not prolong the state's life, and the QPointer
    // covers a router that is gone.
    return [router = QPointer<AppRouter>(this), entry = std::weak_ptr<RouteState>(m_pages.last().state)] {
        const std::shared_ptr<RouteState> state = entry.lock();
        if (router && state && router->m_pages.last().state == state)
            router->pop();
    };
}

void AppRouter::go(const QString& location)
{
    bool matched = false;
    RoutePage target = pageFor(location, {}, &matched);
    const bool toRoot = matched && segmentsEmpty(location);
    // The pages above "/" leave top first, as pops, so listeners follow the page now on top.
    QList<RoutePage> left;
    // From "/", A, B a go to C posts the pop of B with A below, the pop of A with "/" below, then
    // the push of C over "/".
    while (m_pages.size() > 1) {
        RoutePage page = m_pages.takeLast();
        post(RouteChangedType::didPop, &page, &m_pages.last());
        left.append(std::move(page));
    }
    if (!toRoot) {
        // This branch bypasses pushPage, so the view gets one stackReset instead of a pagePushed;
        // the notifier has to be made here.
        target.popNotifier = std::make_shared<PopNotifier>();
        m_pages.append(std::move(target));
        post(RouteChangedType::didPush, &m_pages.last(), &m_pages.first());
    } else if (!m_pages.isEmpty() && m_pages.first().page != target.page) {
        // "/" was built for the other layout: the switch shows once "/" is built again
        target.popNotifier = m_pages.first().popNotifier;
        // The root is swapped without a navigation event. It keeps its notifier, so a wait on it
        // goes on, but gets a new state object. When the page type is unchanged, the old root
        // stays and the target is dropped.
        m_pages.first() = std::move(target);
    }
    emit stackReset();
    emit stackChanged();
    for (const RoutePage& page : left)
        emit page.popNotifier->popped(QVariant());
}

QString AppRouter::currentLocation() const
{
    return m_pages.isEmpty() ? QString() : m_pages.last().settings.location;
}

QUrl AppRouter::pageSource(int index) const
{
    if (index < 0 || index >= m_pages.size())
        return {};
    // The error page belongs to no route; looking it up in the table would log an error.
    if (m_pages[index].page == QLatin1String(kRouteErrorPage))
        return RoutePages::errorPageSource();
    return RoutePages::sourceFor(m_pages[index].page);
}

QVariantMap AppRouter::pageProperties(int index) const
{
    if (index < 0 || index >= m_pages.size())
        return {};
    return m_pages[index].properties;
}

QObject* AppRouter::pageState(int index) const
{
    if (index < 0 || index >= m_pages.size())
        return nullptr;
    return m_pages[index].state.get();
}

QString AppRouter::locationOf(const QString& path, const QVariantMap& query)
{
    if (query.isEmpty())
        return path;
    QStringList pairs;
    // The map is walked in key order, and encoding keeps separators inside values apart: b="x y"
    // and a="1&2" give a=1%262&b=x%20y.
    for (auto it = query.cbegin(); it != query.cend(); ++it)
        pairs << QString::fromUtf8(QUrl::toPercentEncoding(it.key())) + u'='
                     + QString::fromUtf8(QUrl::toPercentEncoding(it.value().toString()));
    return path + u'?' + pairs.join(u'&');
}

} // namespace velorin
