#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// The texts of the TV controls, in the language in force when the engine reads them.
class TvTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString unknown READ unknown CONSTANT)
public:
    using QObject::QObject;

    static QString unknown();
};

} // namespace velorin
