#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QWindow;

namespace velorin {

// The window buttons' actions that QML's own window calls do not do right.
class WindowActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // See minimiseWindow.
    Q_INVOKABLE void minimise(QWindow* window);
};

} // namespace velorin
