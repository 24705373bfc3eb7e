#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// What the mobile-network prompt's "Lift" button changes: streaming over a mobile network
// becomes allowed for good, stored in "transform_settings".
class MobileStreamPermission : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static void allowPermanently();
};

// Shows the prompt in the popup layer; true only when the user chose one of the two "Lift"
// answers. "Cancel" and a dismissal give false.
QCoro::Task<bool> askMobileNetworkPlayback();

} // namespace velorin
