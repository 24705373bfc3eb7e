#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// The menu of the TV "Libraries" tab: the library list, then the five browsers of the current
// server, each with the page its pane builds and the values it is built with.
class TvLibrariesTabModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Each { text, page (the pane's QML), properties (set on the pane as it is made) }.
    Q_PROPERTY(QVariantList entries READ entries CONSTANT)
    Q_PROPERTY(int firstPane READ firstPane CONSTANT)
public:
    using QObject::QObject;

    static QVariantList entries();
    // The tab opens on the songs.
    static int firstPane() { return 1; }
};

} // namespace velorin
