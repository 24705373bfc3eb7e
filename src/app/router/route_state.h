#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <optional>

class QQmlComponent;

namespace velorin {

// What one entry of the navigator keeps for its page while the entry lives, so that a page
// built again over it shows what the user left: the objects the page made for itself (its
// controllers, with their rows and their finished loads) and small values of its views (the
// tab, the scroll place, the search text, the focused row). The page's visual items are not
// kept: the page area builds only the pages on top.
class RouteState : public QObject {
    Q_OBJECT
public:
    explicit RouteState(QObject* parent = nullptr);
    ~RouteState() override;

    // The object kept under `key`, made from `component` (in the component's own context, owned
    // by this state) when there is none yet. Null when the component fails.
    QObject* keep(const QString& key, QQmlComponent* component);
    QObject* kept(const QString& key) const { return m_objects.value(key); }
    bool holdsObjects() const { return !m_objects.isEmpty(); }
    // True the first time it is asked for `key`, then false for as long as the route: a page's
    // one-time start runs once, however often its items are built again.
    bool once(const QString& key);

    std::optional<QVariant> value(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);


    // Off while the page area takes the page down: what its views do then is not the user's.
    Q_INVOKABLE void setRecording(bool on) { m_recording = on; }
    // The page's items are gone while the entry stays below others: each kept object with a
    // `pageTakenDown()` method lets go of what it can read again from the local mirror (its rows,
    // or those far from the view), keeping what brings the page back (its keyword, filter, place).
    // Once for each stay below.
    Q_INVOKABLE void takenDown();
    // The page is built again over this state: each kept object with a `pageBroughtBack()` method
    // reads again what it let go when it was taken down.
    Q_INVOKABLE void broughtBack();
    bool recording() const { return m_recording; }
    bool isTakenDown() const { return m_takenDown; }

private:
    void callOnKept(const char* method);

    QHash<QString, QPointer<QObject>> m_objects;
    QSet<QString> m_marks;
    QVariantMap m_values;
    bool m_recording = true;
    bool m_takenDown = false;
};

} // namespace velorin
