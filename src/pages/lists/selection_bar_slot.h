#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace velorin {

// The app-wide holder of the multi-select action bar of the list in select mode; the player
// bar shows the held bar in place of its own controls while it is not empty.
class SelectionBarSlot : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QObject* bar READ bar NOTIFY barChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY barChanged)
public:
    static SelectionBarSlot& instance();
    static SelectionBarSlot* create(QQmlEngine*, QJSEngine*);

    QObject* bar() const { return m_bar; }
    bool empty() const { return m_empty; }
    // A list that enters select mode may hand no bar: the slot is then taken but shows nothing.
    void hold(QObject* bar);
    void clear();

signals:
    void barChanged();

private:
    SelectionBarSlot() = default;
    QPointer<QObject> m_bar;
    bool m_empty = true;
};

} // namespace velorin
