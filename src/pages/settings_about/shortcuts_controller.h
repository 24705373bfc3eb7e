#pragma once

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// The shortcuts page: the keys the main window and the player handle, as a list.
class ShortcutsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    // { action, keys, note? } per row.
    Q_PROPERTY(QVariantList appShortcuts READ appShortcuts CONSTANT)
    Q_PROPERTY(QVariantList homeShortcuts READ homeShortcuts CONSTANT)
public:
    using QObject::QObject;

    static QVariantMap texts();
    static QVariantList appShortcuts();
    static QVariantList homeShortcuts();
};

} // namespace velorin
