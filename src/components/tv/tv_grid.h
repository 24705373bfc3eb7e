#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// The cover grids of the TV layout (albums, artists, an artist's albums): columns of at least
// 120 px in the width less 16 px at each side, 16 px apart.
class TvGrid : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static constexpr double kMinTile = 120;
    static constexpr double kPadding = 16;
    static constexpr double kSpacing = 16;

    using QObject::QObject;

    Q_INVOKABLE static int columns(double width);
    Q_INVOKABLE static double tileWidth(double width);
};

} // namespace velorin
