/*
 * Feeds renderer strings to isSoftwareRasteriser() and compares its answer with the flag in each
 * row.
 */
#include "app/window/scene_graph_choice.h"

#include <QtTest>

using namespace velorin;

class TestSceneGraphChoice : public QObject {
    Q_OBJECT
private slots:
    // Renderer strings as the drivers give them: a GPU whose driver was built with LLVM is no
    // software rasteriser.
    void softwareRasterisers_data()
    {
        QTest::addColumn<QByteArray>("renderer");
        QTest::addColumn<bool>("software");
        QTest::newRow("llvmpipe") << QByteArray("llvmpipe (LLVM 15.0.6, 256 bits)") << true;
        QTest::newRow("softpipe") << QByteArray("softpipe") << true;
        QTest::newRow("swrast") << QByteArray("Mesa swrast") << true;
        // Contains neither "llvmpipe", "softpipe" nor "swrast", so it needs a match of its own.
        QTest::newRow("classic software") << QByteArray("Software Rasterizer") << true;
        // This row and the AMD one both contain "LLVM" with opposite answers, so that word alone
        // cannot decide; here the name in front marks software rendering.
        QTest::newRow("OpenSWR") << QByteArray("SWR (LLVM 6.0, 256 bits)") << true;
        QTest::newRow("AMD through LLVM") << QByteArray("AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)") << false;
        QTest::newRow("Intel") << QByteArray("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << false;
        QTest::newRow("NVIDIA") << QByteArray("NVIDIA GeForce GTX 1080/PCIe/SSE2") << false;
        // A virtual GPU that names a hardware renderer in brackets counts as hardware.
        QTest::newRow("virgl") << QByteArray("virgl (Intel(R) UHD Graphics)") << false;
    }

    void softwareRasterisers()
    {
        QFETCH(QByteArray, renderer);
        QFETCH(bool, software);
        QCOMPARE(isSoftwareRasteriser(renderer), software);
    }
};

QTEST_GUILESS_MAIN(TestSceneGraphChoice)
#include "tst_scene_graph_choice.moc"
