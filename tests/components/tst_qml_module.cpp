/*
 * Checks that the QML module is wired to the running program. QML has to resolve each listed
 * singleton name to the very object C++ uses, and the main window's file has to load from the
 * resources.
 */
#include "app/flags/app_flags.h"
#include "app/theme/app_theme.h"
#include "components/popup/popup_layer_controller.h"
#include "components/toast/toast_center.h"
#include "support/qml_test_view.h"

#include <QTest>

using namespace velorin;
using velorin::test::QmlTestView;

class TestQmlModule : public QObject {
    Q_OBJECT

private slots:
    // QML must see the program's one object of each shared singleton, or C++ calls would
    // drive an object nothing draws.
    void singletonsAreTheProgramsObjects_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QObject*>("object");
        QTest::newRow("AppTheme") << "AppTheme" << static_cast<QObject*>(&AppTheme::instance());
        QTest::newRow("AppFlags") << "AppFlags" << static_cast<QObject*>(&AppFlags::instance());
        QTest::newRow("ToastCenter") << "ToastCenter" << static_cast<QObject*>(&ToastCenter::instance());
        QTest::newRow("PopupLayer") << "PopupLayer" << static_cast<QObject*>(&PopupLayer::instance());
        QTest::newRow("CardDialogLayer") << "CardDialogLayer" << static_cast<QObject*>(&CardDialogLayer::instance());
    }

    void singletonsAreTheProgramsObjects()
    {
        QFETCH(QString, name);
        QFETCH(QObject*, object);
        QmlTestView view;
        // The name is evaluated as a QML expression and kept in a property, so the test can
        // compare object addresses instead of looks.
        QVERIFY(view.load(QStringLiteral("Item { property QtObject shared: %1 }").arg(name)));
        QCOMPARE(view.root()->property("shared").value<QObject*>(), object);
    }

    void mainWindowLoadsWithItsLayers()
    {
        QmlTestView view;
        QVERIFY(view.load(QStringLiteral("Item { Loader { source: \"qrc:/qt/qml/Velorin/qml/Main.qml\" } }")));
        // The Loader is the sole child of the root item, so the first child is the one whose
        // status counts.
        auto* loader = view.root()->childItems().constFirst();
        QVERIFY(loader->property("status").toInt() == 1);  // Loader.Ready
    }
};

QTEST_MAIN(TestQmlModule)
#include "tst_qml_module.moc"
