#pragma once

#include "app/router/route_changed_event.h"
#include "app/router/route_pages.h"
#include "app/router/route_state.h"
#include "app/router/route_table.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

namespace velorin {

class EventBus;

// Completes the future of one push when its page leaves the stack.
class PopNotifier : public QObject {
    Q_OBJECT
signals:
    void popped(const QVariant& result);
};

// One page on the shell navigator's stack.
struct RoutePage {
    RouteSettings settings;   // name (none for unnamed routes) and arguments, as navigation listeners see them
    QString page;             // the page's type name, e.g. "SongsRoutePage"
    QVariantMap properties;   // what the page is built with
    QString key;              // the matched location
    std::shared_ptr<PopNotifier> popNotifier;
    // what the page keeps while the entry lives; a new one for every entry the navigator makes
    std::shared_ptr<RouteState> state;
};

// The shell navigator: the route table over one stack of pages, without transitions. Every
// change of the stack posts one RouteChangedEvent per page that came or went.
//
// The history has a bound: a push past `kHistoryBound` entries removes the oldest entries above
// "/", with what their pages kept, however long the user walks without going home.
class AppRouter : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canPop READ canPop NOTIFY stackChanged)
    Q_PROPERTY(QString currentLocation READ currentLocation NOTIFY stackChanged)
    Q_PROPERTY(int depth READ depth NOTIFY stackChanged)
public:
    // The entries the stack holds at most, "/" among them (a browser tab's history holds as many).
    static constexpr int kHistoryBound = 50;

    // Starts at "/".
    explicit AppRouter(bool tvMode, EventBus& bus, QObject* parent = nullptr);
    ~AppRouter() override;

    // `appRouter`: created at its first use, for the whole run (TV or desktop by the start-up flag).
    static AppRouter& instance();

    // Pushes the page of a location (path with an optional query); answers false when no route matches,
    // after showing the error page.
    Q_INVOKABLE bool push(const QString& location, const QVariant& extra = {});
    Q_INVOKABLE bool pushNamed(const QString& name, const QVariantMap& pathParameters = {},
                               const QVariantMap& query = {}, const QVariant& extra = {});
    // The same pushes as futures: each completes with the pop's result when its page is popped
    // (with no result when the page is removed by `go` or past the history's bound).
    QCoro::Task<QVariant> pushAndWait(QString location, QVariant extra = {});
    QCoro::Task<QVariant> pushNamedAndWait(QString name, QVariantMap pathParameters = {}, QVariantMap query = {},
                                           QVariant extra = {});
    // Replaces the stack with the location's pages ("/" below every child).
    Q_INVOKABLE void go(const QString& location);
    // Pops the top page; false (nothing happens) on the last page.
    Q_INVOKABLE bool pop(const QVariant& result = {});
    // A way for the page on top now to close itself later, once what it waits for has come:
    // pops it while it is still on top, and does nothing once another page came over it or it
    // went (a plain pop then would close the page the user went on to).
    std::function<void()> closerOfTop();

    // The layout of the pages built from now on (the pages on the stack keep theirs).
    void setTvMode(bool on) { m_tvMode = on; }
    bool tvMode() const { return m_tvMode; }

    bool canPop() const { return m_pages.size() > 1; }
    int depth() const { return int(m_pages.size()); }
    QString currentLocation() const;
    const QList<RoutePage>& pages() const { return m_pages; }
    const RoutePage& top() const { return m_pages.last(); }

    // For the QML stack host: the page source and properties of one stack entry.
    Q_INVOKABLE QUrl pageSource(int index) const;
    Q_INVOKABLE QVariantMap pageProperties(int index) const;
    // What the page of one stack entry keeps; null past the stack.
    Q_INVOKABLE QObject* pageState(int index) const;


    // A song-list location: "/songs" with the five PageInfo keys as query parameters.
    static QString locationOf(const QString& path, const QVariantMap& query);

signals:
    // The page at `index` came on top; the oldest entries above "/" may have gone with it (the
    // depth tells).
    void pagePushed(int index);
    void pagePopped();
    void stackReset();
    void stackChanged();

private:
    // The page of a location; the error page, with `matched` false, when no route matches.
    RoutePage pageFor(const QString& location, const QVariant& extra, bool* matched) const;
    void pushPage(RoutePage page);

    void post(RouteChangedType type, const RoutePage* route, const RoutePage* previous);

    bool m_tvMode;
    EventBus& m_bus;
    QList<RoutePage> m_pages;
};

} // namespace velorin
