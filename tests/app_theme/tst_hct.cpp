#include "app/theme/cam16.h"
#include "app/theme/color_math.h"
#include "app/theme/hct.h"

#include <QtTest>

#include <cmath>

using namespace velorin;

// The HCT colour space: CAM16 hue and chroma under the standard viewing conditions, tone = L*.
class TestHct : public QObject {
    Q_OBJECT

    static QString hex(QRgb c) { return QString::number(c, 16).toUpper(); }

private slots:
    // Published values of the sRGB primaries and the extremes.
    void knownColours_data()
    {
        QTest::addColumn<QRgb>("argb");
        QTest::addColumn<double>("hue");
        QTest::addColumn<double>("chroma");
        QTest::addColumn<double>("tone");
        QTest::newRow("red") << QRgb(0xFFFF0000) << 27.408 << 113.358 << 53.233;
        QTest::newRow("green") << QRgb(0xFF00FF00) << 142.140 << 108.410 << 87.737;
        QTest::newRow("blue") << QRgb(0xFF0000FF) << 282.788 << 87.231 << 32.303;
        QTest::newRow("black") << QRgb(0xFF000000) << 0.0 << 0.0 << 0.0;
    }
    void knownColours()
    {
        QFETCH(QRgb, argb);
        QFETCH(double, hue);
        QFETCH(double, chroma);
        QFETCH(double, tone);
        const Hct hct = Hct::fromArgb(argb);
        QVERIFY2(std::abs(hct.hue() - hue) < 0.01, qPrintable(QString::number(hct.hue())));
        QVERIFY2(std::abs(hct.chroma() - chroma) < 0.01, qPrintable(QString::number(hct.chroma())));
        QVERIFY2(std::abs(hct.tone() - tone) < 0.01, qPrintable(QString::number(hct.tone())));
    }

    void whiteIsToneHundredAndNearlyGrey()
    {
        const Hct white = Hct::fromArgb(0xFFFFFFFF);
        QVERIFY(std::abs(white.tone() - 100.0) < 1e-6);
        // D65 white carries a small residual chroma in CAM16
        QVERIFY2(white.chroma() < 3.0, qPrintable(QString::number(white.chroma())));
    }

    // Every colour of a coarse sRGB grid comes back as itself from its own hue, chroma and tone.
    void roundTripsThroughHct()
    {
        for (int r = 0; r <= 255; r += 15) {
            for (int g = 0; g <= 255; g += 15) {
                for (int b = 0; b <= 255; b += 15) {
                    const QRgb argb = qRgb(r, g, b);
                    const Hct hct = Hct::fromArgb(argb);
                    const QRgb back = Hct::from(hct.hue(), hct.chroma(), hct.tone()).toArgb();
                    QVERIFY2(back == argb, qPrintable(hex(argb) + " -> " + hex(back)));
                }
            }
        }
    }

    // Asked for any hue, chroma and tone, the solver keeps the tone, does not exceed the chroma,
    // keeps the hue while there is colour to carry it, and gives less chroma only at the gamut's edge.
    void solverKeepsToneAndHue()
    {
        for (double hue = 15; hue < 360; hue += 30) {
            for (double chroma = 0; chroma <= 100; chroma += 10) {
                for (double tone = 20; tone <= 80; tone += 10) {
                    const QString ask = QStringLiteral("h%1 c%2 t%3").arg(hue).arg(chroma).arg(tone);
                    const Hct hct = Hct::from(hue, chroma, tone);
                    const QRgb argb = hct.toArgb();
                    QVERIFY2(std::abs(hct.tone() - tone) <= 0.5,
                             qPrintable(ask + " tone " + QString::number(hct.tone())));
                    QVERIFY2(hct.chroma() <= chroma + 2.5,
                             qPrintable(ask + " chroma " + QString::number(hct.chroma())));
                    if (chroma > 0 && hct.chroma() > 5.0)
                        QVERIFY2(colormath::differenceDegrees(hct.hue(), hue) <= 4.0,
                                 qPrintable(ask + " hue " + QString::number(hct.hue())));
                    if (hct.chroma() < chroma - 2.5) {
                        const bool onEdge = qRed(argb) == 0 || qRed(argb) == 255 || qGreen(argb) == 0
                            || qGreen(argb) == 255 || qBlue(argb) == 0 || qBlue(argb) == 255;
                        QVERIFY2(onEdge, qPrintable(ask + " gave " + hex(argb) + " inside the gamut"));
                    }
                }
            }
        }
    }

    void tonesOutsideTheRangeAreBlackAndWhite()
    {
        QCOMPARE(Hct::from(120, 60, 0).toArgb(), QRgb(0xFF000000));
        QCOMPARE(Hct::from(120, 60, 100).toArgb(), QRgb(0xFFFFFFFF));
        QCOMPARE(Hct::from(120, 0, 50).toArgb(), colormath::argbFromLstar(50));
    }

    // CAM16 forward and backward agree, so the solver's fast path and the model are the same model.
    void camRoundTrip_data()
    {
        QTest::addColumn<QRgb>("argb");
        QTest::newRow("red") << QRgb(0xFFFF0000);
        QTest::newRow("purple") << QRgb(0xFF6750A4);
        QTest::newRow("pale") << QRgb(0xFFF2F2F7);
        QTest::newRow("dark teal") << QRgb(0xFF013C6B);
    }
    void camRoundTrip()
    {
        QFETCH(QRgb, argb);
        const Cam16 cam = Cam16::fromArgb(argb);
        QCOMPARE(Cam16::fromJch(cam.j, cam.chroma, cam.hue).toArgb(), argb | 0xFF000000);
    }

    void labAndToneConversionsInvert_data()
    {
        QTest::addColumn<QRgb>("argb");
        QTest::addColumn<double>("lstar");
        QTest::newRow("white") << QRgb(0xFFFFFFFF) << 100.0;
        QTest::newRow("black") << QRgb(0xFF000000) << 0.0;
        QTest::newRow("mid grey") << QRgb(0xFF777777) << 50.03;
        QTest::newRow("red") << QRgb(0xFFFF0000) << 53.23;
    }
    void labAndToneConversionsInvert()
    {
        QFETCH(QRgb, argb);
        QFETCH(double, lstar);
        const colormath::Vec3 lab = colormath::labFromArgb(argb);
        QVERIFY2(std::abs(lab[0] - lstar) < 0.01, qPrintable(QString::number(lab[0])));
        QVERIFY(std::abs(colormath::lstarFromArgb(argb) - lstar) < 0.01);
        QCOMPARE(colormath::argbFromLab(lab), argb);
        QVERIFY(std::abs(colormath::lstarFromY(colormath::yFromLstar(lstar)) - lstar) < 1e-9);
    }
};

QTEST_GUILESS_MAIN(TestHct)
#include "tst_hct.moc"
