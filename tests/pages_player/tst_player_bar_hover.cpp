// The player bar's transport controls, shown while the pointer is over its title area, stay
// shown while the pointer rests on them, however many frames the window draws meanwhile.
#include "support/qml_test_view.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

class TestPlayerBarHover : public QObject {
    Q_OBJECT

private slots:
    void controlsStayShownUnderThePointer()
    {
        QmlTestView view(QSize(1000, 600));
        // something always moving, so the window draws frame after frame
        QVERIFY(view.load(QmlTestView::withAppLayers(QStringLiteral(
            "Item { anchors.fill: parent\n"
            "  PlayerBar { width: 1000; height: 64; y: 536 }\n"
            "  Rectangle { width: 4; height: 4; NumberAnimation on rotation { from: 0; to: 360; duration: 500; loops: Animation.Infinite } }\n"
            "}"))));
        QTest::mouseMove(&view.view(), QmlTestView::sceneRect(view.get(QStringLiteral("titleArea"))).center().toPoint());
        QQuickItem* button = nullptr;
        QTRY_VERIFY((button = view.find(QStringLiteral("playPauseButton"), true)));
        QTest::mouseMove(&view.view(), QmlTestView::sceneRect(button).center().toPoint());

        int frames = 0;
        int hidden = 0;
        const QMetaObject::Connection counting = connect(&view.view(), &QQuickWindow::frameSwapped, this, [&] {
            ++frames;
            if (!button->isVisible())
                ++hidden;
        });
        QVERIFY(QTest::qWaitFor([&] { return frames >= 12; }, 10000));
        disconnect(counting);
        QCOMPARE(hidden, 0);
        QVERIFY(button->property("hovered").toBool());
    }
};

QTEST_MAIN(TestPlayerBarHover)
#include "tst_player_bar_hover.moc"
