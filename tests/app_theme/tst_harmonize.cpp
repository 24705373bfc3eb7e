/*
 * Tests harmonize() by the HCT hue, chroma and tone of what it returns. One table-driven test
 * builds a theme colour and a design colour a given offset apart, turns the second toward the
 * first and compares the hue with the expected turn, while chroma and tone must hold. A second
 * test passes one colour as both arguments and expects exactly that colour back.
 */
#include "app/theme/color_math.h"
#include "app/theme/harmonize.h"
#include "app/theme/hct.h"

#include <QtTest>

#include <cmath>

using namespace velorin;

// Turning a colour's hue toward the theme colour's.
class TestHarmonize : public QObject {
    Q_OBJECT

private slots:
    void turnsTowardTheThemeHue_data()
    {
        QTest::addColumn<double>("themeHue");
        QTest::addColumn<double>("offset");   // design hue minus theme hue
        QTest::addColumn<double>("turn");     // expected signed turn of the design hue
        QTest::addColumn<double>("chroma");
        QTest::addColumn<double>("tone");
        // The design hue is 200 + 60 = 260. Half of 60 would be 30, which the cap cuts to 15, so
        // hue 245 is expected.
        QTest::newRow("60 degrees turns by the 15 cap") << 200.0 << 60.0 << -15.0 << 40.0 << 50.0;
        QTest::newRow("20 degrees turns by half") << 200.0 << 20.0 << -10.0 << 40.0 << 50.0;
        QTest::newRow("from the other side") << 200.0 << -60.0 << 15.0 << 40.0 << 50.0;
        // The design hue 390 is 30 on the circle; turned back by 15 it lands on 15, on the way to
        // 350 across 0.
        QTest::newRow("the short way over 0 degrees") << 350.0 << 40.0 << -15.0 << 50.0 << 60.0;
        QTest::newRow("the short way back over 0 degrees") << 10.0 << -16.0 << 8.0 << 50.0 << 60.0;
        QTest::newRow("150 degrees is still the short way") << 100.0 << 150.0 << -15.0 << 30.0 << 70.0;
        QTest::newRow("dark colour") << 140.0 << 12.0 << -6.0 << 20.0 << 25.0;
    }
    void turnsTowardTheThemeHue()
    {
        QFETCH(double, themeHue);
        QFETCH(double, offset);
        QFETCH(double, turn);
        QFETCH(double, chroma);
        QFETCH(double, tone);
        const QRgb theme = Hct::from(themeHue, 50, 50).toArgb();
        // Goes through ARGB and back so that design holds the values harmonize() is really given,
        // not the ones asked for.
        const Hct design = Hct::fromArgb(Hct::from(themeHue + offset, chroma, tone).toArgb());
        // the hues the colours really have after rounding to 8 bits
        const double actualOffset = design.hue() - Hct::fromArgb(theme).hue();
        // The raw difference may be a whole turn off: hues 30 and 350 give -320 where the row says
        // 40.
        QVERIFY2(std::abs(colormath::differenceDegrees(actualOffset, offset)) < 1.0,
                 qPrintable("fixture hues drifted: " + QString::number(actualOffset)));

        const Hct out = Hct::fromArgb(harmonize(design.toArgb(), theme));
        // Wraps the sum, as in 354 + 8 = 362, which is hue 2.
        const double expectedHue = colormath::sanitizeDegrees(design.hue() + turn);
        QVERIFY2(colormath::differenceDegrees(out.hue(), expectedHue) < 1.0,
                 qPrintable(QStringLiteral("hue %1, expected %2").arg(out.hue()).arg(expectedHue)));
        QVERIFY2(std::abs(out.chroma() - design.chroma()) < 1.5, qPrintable(QString::number(out.chroma())));
        QVERIFY2(std::abs(out.tone() - design.tone()) < 0.5, qPrintable(QString::number(out.tone())));
    }

    // Equal colours come back bit for bit, even where rebuilding from HCT would move a channel.
    void equalColoursAreUnchanged_data()
    {
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("default theme colour") << QRgb(0xFF013C6B);
        QTest::newRow("saturated") << QRgb(0xFFFA2BEC);
        QTest::newRow("grey") << QRgb(0xFF7F7F7F);
        QTest::newRow("translucent") << QRgb(0x80336699);
    }
    void equalColoursAreUnchanged()
    {
        QFETCH(QRgb, colour);
        QCOMPARE(harmonize(colour, colour), colour);
    }
};

QTEST_GUILESS_MAIN(TestHarmonize)
#include "tst_harmonize.moc"
