#pragma once

#include <QImage>
#include <QPointF>
#include <QQuickItem>
#include <QQuickView>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include "support/window_driver.h"

namespace velorin::test {

// A QQuickView on the offscreen platform with the program's Velorin QML module, for tests of
// controls and pages. Load QML that imports Velorin (a page over its real controller, handed in
// as an initial property), then find items by objectName, click, type and grab; wait for a
// binding with waitUntil of support/run_task.h.
//
//     SongListController controller(...);                 // the page's real controller
//     QmlTestView view({1000, 600});
//     QVERIFY(view.load(QmlTestView::withAppLayers("SongListPage { controller: pageController }",
//                                                  "property QtObject pageController"),
//                       {{"pageController", QVariant::fromValue(&controller)}}));
//     view.click(view.get("playAllButton"));
//     QVERIFY(waitUntil([&] { return view.get("songCount")->property("text") == "3"; }));
//     view.savePng(QDir::temp().filePath("songs.png"));
//
// Initial properties are set on the root item, which declares them.
// Finding, clicking, typing and grabbing come from WindowDriver.
class QmlTestView : public WindowDriver {
public:
    explicit QmlTestView(QSize size = {1000, 600});
    ~QmlTestView();
    QmlTestView(const QmlTestView&) = delete;
    QmlTestView& operator=(const QmlTestView&) = delete;

    // Loads QML text as the root item ("import QtQuick" and "import Velorin" are added in front),
    // shows the window and waits until it is exposed and active. False, with a warning, on errors.
    bool load(const QString& qml, const QVariantMap& initialProperties = {});
    // The text of a root Item that holds `pageQml` below the app-wide layers of Main.qml
    // (popup layer, card dialogs, toasts and loading box), as the program stacks them.
    // `rootDeclarations` declares the root's own properties, e.g. for the initial properties.
    static QString withAppLayers(const QString& pageQml = {}, const QString& rootDeclarations = {});

    QQuickView& view() { return m_view; }
    QQuickItem* root() const;

private:
    QQuickView m_view;
};

} // namespace velorin::test
