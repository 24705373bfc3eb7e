/*
 * Maps page type names to QML files by searching the route table, and checks that those files
 * exist in the resources. The error page is not part of the table, so its file is named here and
 * checked separately. The start-up check logs what is absent, and stops the program when debug
 * code is compiled in.
 */
#include "app/router/route_pages.h"

#include "app/qml/qml_engine_setup.h"
#include "app/router/route_table.h"
#include "base/logging.h"

#include <QFile>

namespace velorin {
namespace {

const RoutePageFile* fileOf(const QString& page)
{
    for (const RouteDefinition& route : routeTable()) {
        if (route.desktop.page == page)
            return &route.desktop;
        if (route.tv && route.tv->page == page)
            return &*route.tv;
    }
    return nullptr;
}

constexpr const char* kErrorPageFile = "qml/shell/RouteErrorPage.qml";

} // namespace

namespace RoutePages {

bool inModule(const QUrl& source)
{
    // QFile reaches resources through a leading colon, so qrc:/qt/qml/x.qml is tested as
    // :/qt/qml/x.qml. Other schemes are refused before the file test.
    return source.scheme() == QLatin1String("qrc") && QFile::exists(u':' + source.path());
}

QUrl sourceFor(const QString& page)
{
    if (const RoutePageFile* found = fileOf(page))
        return qmlModuleUrl(found->file);
    logError(QStringLiteral("路由表中没有页面：") + page);
    return errorPageSource();
}

bool isRegistered(const QString& page)
{
    return fileOf(page) != nullptr;
}

QUrl errorPageSource()
{
    return qmlModuleUrl(QString::fromLatin1(kErrorPageFile));
}

QStringList missing()
{
    QStringList out;
    auto look = [&out](const QString& page, const QString& file) {
        // Routes may share a page, so a page and file pair is listed once.
        const QString entry = page + QStringLiteral(" (") + file + u')';
        if (!inModule(qmlModuleUrl(file)) && !out.contains(entry))
            out << entry;
    };
    for (const RouteDefinition& route : routeTable()) {
        look(route.desktop.page, route.desktop.file);
        if (route.tv)
            look(route.tv->page, route.tv->file);
    }
    look(QString::fromLatin1(kRouteErrorPage), QString::fromLatin1(kErrorPageFile));
    return out;
}

void check()
{
    const QStringList absent = missing();
    for (const QString& page : absent)
        logError(QStringLiteral("页面文件不存在：") + page);
#ifndef NDEBUG
    if (!absent.isEmpty())
        qFatal("route pages without their QML file: %s", qPrintable(absent.join(QStringLiteral(", "))));
#endif
}

} // namespace RoutePages

} // namespace velorin
