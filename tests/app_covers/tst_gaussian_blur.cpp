#include "app/covers/gaussian_blur.h"

#include <QtTest>

#include <cmath>

using namespace velorin;

namespace {

// Black on one side of a straight edge across the middle, white on the other: blurred by a
// Gaussian of sigma s, the grey at distance d from the edge is the normal distribution's
// share below d / s.
QImage edge(int length, Qt::Orientation across)
{
    const bool horizontal = across == Qt::Horizontal;
    QImage image(horizontal ? length : 6, horizontal ? 6 : length, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, (horizontal ? x : y) < length / 2 ? 0xFF000000 : 0xFFFFFFFF);
    return image;
}

double normalShare(double z)
{
    return 0.5 * std::erfc(-z / std::sqrt(2.0));
}

} // namespace

class TestGaussianBlur : public QObject {
    Q_OBJECT

private slots:
    void sigmaIsTheLevel_data()
    {
        QTest::addColumn<double>("sigma");
        QTest::addColumn<Qt::Orientation>("across");
        for (double sigma : {0.0, 1.0, 10.0, 40.0, 100.0}) {
            QTest::addRow("sigma %g, across x", sigma) << sigma << Qt::Horizontal;
            QTest::addRow("sigma %g, across y", sigma) << sigma << Qt::Vertical;
        }
    }

    // Every pixel along the edge's crossing against the exact blur of the edge.
    void sigmaIsTheLevel()
    {
        QFETCH(double, sigma);
        QFETCH(Qt::Orientation, across);
        const int length = 2 * int(std::ceil(5 * sigma)) + 40;
        const QImage blurred = gaussianBlurred(edge(length, across), sigma);
        QCOMPARE(blurred.size(), edge(length, across).size());
        double worst = 0;
        for (int i = 0; i < length; ++i) {
            const double distance = i + 0.5 - length / 2;
            const double expected = sigma > 0 ? 255 * normalShare(distance / sigma) : (distance < 0 ? 0 : 255);
            const QRgb pixel = across == Qt::Horizontal ? blurred.pixel(i, 3) : blurred.pixel(3, i);
            QCOMPARE(qAlpha(pixel), 255);
            worst = std::max({worst, std::abs(qRed(pixel) - expected), std::abs(qBlue(pixel) - expected)});
        }
        QVERIFY2(worst <= 2.5, qPrintable(QStringLiteral("off by %1 of 255").arg(worst)));
    }
};

QTEST_GUILESS_MAIN(TestGaussianBlur)
#include "tst_gaussian_blur.moc"
