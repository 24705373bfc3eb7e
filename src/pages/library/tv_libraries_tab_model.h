#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// The menu of the TV "Libraries" tab: the library list, then the five browsers of the current
// server, each with the page description its pane is opened with.
class TvLibrariesTabModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Each { text, pageInfo }; pageInfo is empty for the panes that need none.
    Q_PROPERTY(QVariantList entries READ entries CONSTANT)
    Q_PROPERTY(int firstPane READ firstPane CONSTANT)
public:
    using QObject::QObject;

    static QVariantList entries();
    // The tab opens on the songs.
    static int firstPane() { return 1; }
};

} // namespace velorin
