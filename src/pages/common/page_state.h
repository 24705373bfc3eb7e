#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQmlComponent;
Q_MOC_INCLUDE(<QQmlComponent>)

namespace velorin {

class RouteState;

// A page's hold on what its navigator entry keeps (RouteState), so that the page built again
// when the user comes back shows what they left, without asking anything again:
//
//   property AlbumsPageController controller: PageState.keep("controller", controllerComponent)
//   Component { id: controllerComponent; AlbumsPageController {} }
//   Component.onCompleted: if (PageState.once("start")) controller.start()
//   GridView { objectName: "albumsGrid"; PageState.keeps: ["contentY"] }
//
// Keys belong to the object PageState is used on, by its objectName (unique on its page).
// `keeps` names properties of that object: they are set back to what they last were while it
// was shown, then followed. A scroll place is also set back when the page is shown again after
// others covered it (what its views did while hidden, such as a header folding away, is not
// the user's).
// The kept values are set back once the item and its bindings are complete. A Qt.callLater
// made while the page is built may run before that (when another call was already waiting), so
// what must follow them, such as giving the keys back, runs on `restored`.
// A part of a page shares its page's state; a page built outside the page area has its own.
class PageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("PageState is attached: PageState.keep(), PageState.once(), PageState.keeps")
    QML_ATTACHED(PageState)
    Q_PROPERTY(QStringList keeps READ keeps WRITE setKeeps NOTIFY keepsChanged)
public:
    explicit PageState(QObject* attachee);
    ~PageState() override;
    static PageState* qmlAttachedProperties(QObject* object) { return new PageState(object); }

    Q_INVOKABLE QObject* keep(const QString& key, QQmlComponent* component);
    Q_INVOKABLE bool once(const QString& key);

    QStringList keeps() const { return m_keeps; }
    void setKeeps(const QStringList& names);

    // The state this page part uses (found on first use).
    RouteState* state();

signals:
    void keepsChanged();
    // The kept values are set back (or there were none): emitted once.
    void restored();

private slots:
    void record();
    void reapply();
    void endRestore();
    void shownAgain();

private:
    void restore();
    // Sets kept places back as the view grows, is resized or gets its rows, until they stand.
    void followGrowth();
    // The view has that row (or counts no rows).
    bool holdsRow(int row) const;
    // Ends the setting back once every kept scroll place stands where it was and fits.
    void settle();
    QString keyOf(const QString& name) const;
    bool shown() const;

    QObject* m_attachee;
    QPointer<RouteState> m_state;
    std::unique_ptr<RouteState> m_own;
    QStringList m_keeps;
    bool m_restoreQueued = false;
    bool m_restored = false;
    // a scroll place set back before the view's content is as tall, or a current row before
    // the rows: set again as they come, until the user moves the view
    bool m_pending = false;
    bool m_followsGrowth = false;
};

} // namespace velorin
