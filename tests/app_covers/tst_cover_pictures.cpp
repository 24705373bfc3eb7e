#include "app/covers/cover_decoder.h"
#include "app/covers/cover_image_provider.h"
#include "support/temp_app_folder.h"

#include "cover_fixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QQuickImageResponse>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace velorin;
using namespace velorin::test;

class TestCoverPictures : public QObject {
    Q_OBJECT

    std::unique_ptr<TempAppFolder> folder;

    QString write(const QString& name, const QByteArray& bytes) { return writeFile(folder->temp(), name, bytes); }

private slots:
    void init() { folder = std::make_unique<TempAppFolder>(); }
    void cleanup() { folder.reset(); }

    void badFilesGiveNoPicture_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("picture");
        const QByteArray png = pngBytes(QSize(64, 64));
        const QByteArray jpeg = jpegBytes(QSize(64, 64));
        QTest::newRow("png") << png << true;
        QTest::newRow("jpeg") << jpeg << true;
        QTest::newRow("an error page") << QByteArray("<html><body>502 Bad Gateway</body></html>") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("cut-off png") << png.left(png.size() / 2) << false;
        QTest::newRow("cut-off jpeg") << jpeg.left(jpeg.size() * 2 / 3) << false;
        QTest::newRow("20000 x 20000 png") << pngClaimingSize(QSize(20000, 20000)) << false;
        QTest::newRow("1 x 100000 png") << pngClaimingSize(QSize(1, 100000)) << false;
    }

    void badFilesGiveNoPicture()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, picture);
        const QString path = write(QStringLiteral("cover.img"), bytes);
        QElapsedTimer clock;
        clock.start();
        const QImage image = decodeCoverImage(path, QSize(48, 48));
        QCOMPARE(!image.isNull(), picture);
        // a refused picture is refused by its header, not after decoding it
        QVERIFY(clock.elapsed() < 2000);
    }

    void picturesAreDecodedAtTheDrawnSize()
    {
        const QString path = write(QStringLiteral("big.jpg"), jpegBytes(QSize(800, 400)));
        QCOMPARE(decodeCoverImage(path, QSize(100, 100)).size(), QSize(200, 100));
        // never enlarged
        QCOMPARE(decodeCoverImage(path, QSize(2000, 2000)).size(), QSize(800, 400));
        QCOMPARE(decodeCoverImage(path).size(), QSize(800, 400));
    }

    void providerAnswersOffTheCallingThread_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QSize>("expected"); // invalid: the placeholder
        QTest::newRow("picture") << pngBytes(QSize(300, 300)) << QString() << QSize(60, 60);
        QTest::newRow("rounded picture") << jpegBytes(QSize(300, 150)) << QStringLiteral("?r=8") << QSize(60, 60);
        QTest::newRow("not a picture") << QByteArray("{\"error\":1}") << QString() << QSize();
        QTest::newRow("huge") << pngClaimingSize(QSize(20000, 20000)) << QString() << QSize();
    }

    void providerAnswersOffTheCallingThread()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, suffix);
        QFETCH(QSize, expected);
        const QString path = write(QStringLiteral("p 1 #?.bin"), bytes);
        CoverImageProvider provider;
        const QString source = CoverImageProvider::sourceFor(path);
        QVERIFY(source.startsWith("image://cover/"));
        for (int round = 0; round < 2; ++round) { // the second answer comes from memory
            std::unique_ptr<QQuickImageResponse> response(
                provider.requestImageResponse(source.mid(14) + suffix, QSize(60, 60)));
            QTRY_VERIFY_WITH_TIMEOUT(CoverImageProvider::isFinished(response.get()), 5000);
            std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
            if (!expected.isValid()) {
                QVERIFY(!texture);
                QVERIFY(!response->errorString().isEmpty());
                continue;
            }
            QVERIFY(texture);
            QVERIFY(response->errorString().isEmpty());
            QCOMPARE(texture->image().size().boundedTo(QSize(1000, 1000)).height(), expected.height());
            if (!suffix.isEmpty())
                QCOMPARE(texture->image().pixelColor(0, 0).alpha(), 0); // the corner is cut away
        }
    }

    void cancelledResponsesGoAwayQuietly()
    {
        const QString path = write(QStringLiteral("c.png"), pngBytes(QSize(500, 500)));
        CoverImageProvider provider;
        for (int i = 0; i < 20; ++i) {
            QQuickImageResponse* response = provider.requestImageResponse(
                CoverImageProvider::sourceFor(path).mid(14) + QStringLiteral("?r=%1").arg(i), QSize(90, 90));
            response->cancel();
            delete response; // the engine may drop it before the worker is done
        }
        // the provider's destructor waits for its workers, which must not touch the deleted responses
    }
};

QTEST_MAIN(TestCoverPictures)
#include "tst_cover_pictures.moc"
