// Every route of the route table opened in the program's own window, in the desktop and the TV
// layout and in both themes, over a library synced from a real Subsonic server: each page must
// be the route's own file (never the error page), show its data where the library has it, and
// make, show and leave without one QML warning. Each layout runs in a process of its own (this
// binary again), as the program's objects are one per process; the server runs here.
#include "route_openings.h"
#include "layout_runner.h"
#include "walk_library.h"
#include "walk_program.h"

#include "app/qml/qml_engine_setup.h"
#include "app/router/app_router.h"
#include "app/router/route_table.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

QString joined(const QStringList& texts)
{
    return texts.join(QStringLiteral(" | "));
}

} // namespace

// The walk of one layout, inside the program's process.
class RouteWalk : public QObject {
    Q_OBJECT

public:
    explicit RouteWalk(bool tv) : m_tv(tv) {}

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_program.start(m_tv, &error), qPrintable(error));
        m_startProblems = m_program.problems().take();
    }

    // The window comes up and a song plays from the songs list, without a QML warning.
    void startsAndPlays()
    {
        QVERIFY2(m_startProblems.isEmpty(),
                 qPrintable(QStringLiteral("QML problems while the window started:\n") + m_startProblems.join(u'\n')));
        QString error;
        QVERIFY2(m_program.playAndPause(m_program.rows().album(QStringLiteral("One")), QStringLiteral("Morning Tide"), &error), qPrintable(error));
        const QStringList problems = m_program.problems().take();
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("QML problems while a song started:\n") + problems.join(u'\n')));
    }

    void walk_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("opening");
        // the routes from the table itself: a route without openings is a row that fails
        for (const bool dark : {false, true}) {
            for (const RouteDefinition& route : routeTable()) {
                const QList<RouteOpening> openings = routeOpenings().value(route.path);
                const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
                if (openings.isEmpty())
                    QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(theme, route.path))) << dark << route.path << -1;
                for (int i = 0; i < openings.size(); ++i)
                    QTest::newRow(qPrintable(QStringLiteral("%1 %2 (%3)").arg(theme, route.path, openings[i].label)))
                        << dark << route.path << i;
            }
        }
    }

    void walk()
    {
        QFETCH(bool, dark);
        QFETCH(QString, path);
        QFETCH(int, opening);
        QVERIFY2(opening >= 0, qPrintable(QStringLiteral("the walk has no opening for the route ") + path));
        const RouteDefinition* route = nullptr;
        for (const RouteDefinition& r : routeTable())
            if (r.path == path)
                route = &r;
        QVERIFY(route);
        const RouteOpening& how = routeOpenings().value(path).at(opening);
        const WalkRows& rows = m_program.rows();

        m_program.setDark(dark);
        m_program.home();
        m_program.problems().take();
        const QString location = how.location(rows);
        // "/" is built again, as a go there builds it
        if (location == QLatin1String("/"))
            m_program.router().go(location);
        else
            m_program.router().push(location, how.extra ? how.extra(rows) : QVariant());
        const QUrl source = qmlModuleUrl(route->pageFor(m_tv).file);
        QVERIFY2(m_program.waitForPage(source),
                 qPrintable(QStringLiteral("%1 shows %2, not %3").arg(location, WalkProgram::sourceOf(m_program.currentPage()).toString(),
                                                                       source.toString())));
        QQuickItem* page = m_program.currentPage();
        QVERIFY2(page->objectName() != QLatin1String("routeErrorPage"), qPrintable(location + QStringLiteral(" shows the route error page")));
        const auto expect = m_tv && how.expectTv ? how.expectTv : how.expect;
        if (expect) {
            const QStringList texts = expect(rows);
            QVERIFY2(m_program.waitForTexts(texts, page),
                     qPrintable(QStringLiteral("%1 does not show %2; it shows: %3").arg(location, joined(texts), joined(m_program.pageTexts()))));
            QQuickItem* empty = m_program.driver().find(QStringLiteral("emptyView"), true);
            for (QQuickItem* at = empty; at; at = at->parentItem())
                QVERIFY2(at != page, qPrintable(location + QStringLiteral(" shows its empty view beside its data")));
        } else {
            QVERIFY2(waitUntil([&] { return !m_program.pageTexts().isEmpty(); }, 30000),
                     qPrintable(location + QStringLiteral(" shows nothing")));
        }
        // shown: a few frames drawn, then left
        m_program.driver().waitForFrame();
        processEvents(100);
        m_program.driver().waitForFrame();
        m_program.home();
        processEvents(50);
        const QStringList problems = m_program.problems().take();
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("QML problems on %1:\n%2").arg(location, problems.join(u'\n'))));
    }

private:
    bool m_tv;
    WalkProgram m_program;
    QStringList m_startProblems;
};

int main(int argc, char** argv)
{
    return runLayouts(argc, argv, LayoutRuns{},
                      [](const QString& run) { return std::make_unique<RouteWalk>(run == QLatin1String("tv")); });
}

#include "tst_route_walk.moc"
