/*
 * Checks overlayGeometry against a table of placements, each with the exact rectangle it must
 * give. The rows start from a shared base of two 30-pixel lines and change only what their case
 * needs. The whole rectangle is compared, so a shift in position, size, margin or clamping fails
 * the row.
 */
#include "lyrics/desktop_lyric/overlay_placement.h"

#include <QtTest>

using namespace velorin;

Q_DECLARE_METATYPE(velorin::OverlayPlacement)

// Where the desktop lyric goes: a see-through band whose first line sits at the "Height", or,
// where the window system cannot let clicks through, a strip that keeps off the main window's
// title bar and stays where the user dragged it.
class TestOverlayPlacement : public QObject {
    Q_OBJECT
private slots:
    void geometry_data()
    {
        QTest::addColumn<OverlayPlacement>("placement");
        QTest::addColumn<QRect>("expected");
        const QRect screen(0, 0, 1280, 800);
        const QRect titleBar(100, 80, 900, 40);   // rows 80 to 119
        // Leaves keepClear and dragged at their defaults: a row has no title bar to avoid and no
        // dragged place unless it sets them.
        auto at = [&](bool seeThrough, double top) {
            OverlayPlacement p;
            p.screen = screen;
            p.seeThrough = seeThrough;
            p.columnTop = top;
            p.lineHeight = 30;
            p.lines = 2;
            return p;
        };
        QTest::newRow("band: its top is the Height, two lines high") << at(true, 100) << QRect(0, 100, 1280, 60);
        QTest::newRow("band: kept on the screen") << at(true, 790) << QRect(0, 740, 1280, 60);
        OverlayPlacement over = at(true, 100);
        over.keepClear = titleBar;
        QTest::newRow("band: lets clicks through, so it may cover the title bar") << over << QRect(0, 100, 1280, 60);

        // 60 % of 1280 is 768, leaving (1280 - 768) / 2 = 256 on the left. The 60 of text gets 8
        // above and below, so the strip starts at 92.
        QTest::newRow("strip: 60 % wide, centred, its first line at the Height") << at(false, 100) << QRect(256, 92, 768, 76);
        OverlayPlacement cover = at(false, 90);
        cover.keepClear = titleBar;
        // Unmoved it would start at 82, inside the bar; it lands 8 below the bar's end, 120 + 8 =
        // 128.
        QTest::newRow("strip: below the title bar it would cover") << cover << QRect(256, 128, 768, 76);
        OverlayPlacement low = at(false, 740);
        low.keepClear = QRect(100, 700, 900, 100);
        // Below the bar it would start at 808, off the screen, so it goes above: 700 - 8 - 76 =
        // 616.
        QTest::newRow("strip: above a title bar with no room below") << low << QRect(256, 616, 768, 76);
        OverlayPlacement dragged = at(false, 100);
        dragged.dragged = QPoint(10, 500);
        dragged.keepClear = titleBar;
        QTest::newRow("strip: where it was dragged") << dragged << QRect(10, 500, 768, 76);
        OverlayPlacement ontoBar = dragged;
        ontoBar.dragged = QPoint(300, 70);
        QTest::newRow("strip: dragged onto the title bar, it drops below") << ontoBar << QRect(300, 128, 768, 76);
        OverlayPlacement off = dragged;
        off.dragged = QPoint(1000, 790);
        // Both axes are clamped: 1280 - 768 = 512 and 800 - 76 = 724.
        QTest::newRow("strip: dragged off the screen, kept on it") << off << QRect(512, 724, 768, 76);
        OverlayPlacement narrow = at(false, 100);
        narrow.screen = QRect(0, 0, 500, 400);
        QTest::newRow("strip: at least 360 wide on a small screen") << narrow << QRect(70, 92, 360, 76);
    }

    void geometry()
    {
        QFETCH(OverlayPlacement, placement);
        QFETCH(QRect, expected);
        QCOMPARE(overlayGeometry(placement), expected);
    }
};

QTEST_GUILESS_MAIN(TestOverlayPlacement)
#include "tst_overlay_placement.moc"
