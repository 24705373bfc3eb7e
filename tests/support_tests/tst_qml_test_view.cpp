/*
 * Checks the QML page driver end to end with a small page bound to a C++ controller. A click or
 * key press in the page calls the controller's add(), which changes its properties and signals,
 * and the bindings then update the text shown. The test looks at both ends: the controller's
 * values and the shown item.
 */
#include "support/qml_test_view.h"
#include "support/run_task.h"

#include <QTest>

using velorin::test::QmlTestView;
using velorin::test::waitUntil;

namespace {

// A stand-in controller: what a page's C++ side offers QML.
class CounterController : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString label MEMBER label NOTIFY countChanged)
public:
    int count() const { return m_count; }
    Q_INVOKABLE void add(const QString& text)
    {
        ++m_count;
        label = text;
        // Both properties share this signal, so it is sent only after both have changed; bindings
        // then read a matching pair.
        emit countChanged();
    }
    QString label;

signals:
    void countChanged();

private:
    int m_count = 0;
};

} // namespace

class TestQmlTestView : public QObject {
    Q_OBJECT

private slots:
    void drivesAPageOverItsController()
    {
        // Declared before the view, so it is destroyed after the page whose bindings use it.
        CounterController controller;
        QmlTestView view;
        QVERIFY(view.load(QmlTestView::withAppLayers(
                              "Column {"
                              "  TextField { objectName: \"field\"; focus: true; onAccepted: pageController.add(text) }"
                              "  Button { objectName: \"add\"; text: \"Add\"; onClicked: pageController.add(\"button\") }"
                              "  Text { objectName: \"shown\"; text: pageController.count + \" \" + pageController.label }"
                              "}",
                              "property QtObject pageController"),
                          {{"pageController", QVariant::fromValue<QObject*>(&controller)}}));
        view.click(view.get("add"));
        QCOMPARE(controller.count(), 1);
        // The count was checked directly, but the text is waited for, as the page may update
        // later.
        QVERIFY(waitUntil([&] { return view.get("shown")->property("text") == "1 button"; }));

        view.click(view.get("field"));
        view.typeText(QStringLiteral("夜曲 b"));
        // Return triggers the field's onAccepted, which passes the typed text to add(); as the
        // second call it makes the count 2.
        view.pressKey(Qt::Key_Return);
        QCOMPARE(controller.label, QStringLiteral("夜曲 b"));
        QVERIFY(waitUntil([&] { return view.get("shown")->property("text") == QStringLiteral("2 夜曲 b"); }));

        const QImage image = view.grab();
        QCOMPARE(image.size(), QSize(1000, 600));
        QVERIFY(!view.find("missing"));
    }
};

QTEST_MAIN(TestQmlTestView)
#include "tst_qml_test_view.moc"
