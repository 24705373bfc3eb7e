#include "app/covers/cover_decoder.h"
#include "app/covers/cover_image_provider.h"
#include "support/temp_app_folder.h"

#include "cover_fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QQuickTextureFactory>
#include <QFile>
#include <QQuickImageResponse>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <memory>
#include <vector>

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

    // A session shows covers of page after page: what the provider keeps of them stays within a
    // few screens of covers (16 MB), and the newest are the ones kept.
    void keptPicturesStayWithinAFewScreens()
    {
        CoverImageProvider provider;
        const QSize shown(200, 200);   // 160 KB decoded
        QString last;
        for (int i = 0; i < 160; ++i) {
            last = write(QStringLiteral("cover-%1.jpg").arg(i), jpegBytes(QSize(300, 300)));
            std::unique_ptr<QQuickImageResponse> response(
                provider.requestImageResponse(CoverImageProvider::sourceFor(last).mid(14), shown));
            QTRY_VERIFY_WITH_TIMEOUT(CoverImageProvider::isFinished(response.get()), 5000);
        }
        QVERIFY2(provider.keptBytes() <= 16 * 1024 * 1024, qPrintable(QString::number(provider.keptBytes())));
        QVERIFY(provider.keptBytes() >= 8 * 1024 * 1024);
        const qint64 before = provider.keptBytes();
        // the newest is answered from memory: nothing is added
        std::unique_ptr<QQuickImageResponse> again(
            provider.requestImageResponse(CoverImageProvider::sourceFor(last).mid(14), shown));
        QTRY_VERIFY_WITH_TIMEOUT(CoverImageProvider::isFinished(again.get()), 5000);
        QCOMPARE(provider.keptBytes(), before);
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

    // The engine cancels a response it no longer wants and may delete it at once. A cancelled
    // response it keeps still says finished, once, so the engine can let it go, and gets no
    // picture decoded for it; a deleted one is never touched again (the sanitizer would stop
    // the test); the provider answers as before afterwards. The provider's two workers are
    // held first, each reading a pipe the test lets go of, so every request below waits for a
    // worker and is cancelled before one takes it.
    void cancelledResponsesGoAwayQuietly()
    {
        // made first: while a worker reads its pipe, Qt's picture formats are locked to everyone
        const QString path = write(QStringLiteral("c.png"), pngBytes(QSize(500, 500)));
        const QString id = CoverImageProvider::sourceFor(path).mid(14);
        auto provider = std::make_unique<CoverImageProvider>();
        std::vector<std::unique_ptr<QQuickImageResponse>> holders;
        std::vector<int> pipes;
        for (int i = 0; i < 2; ++i) {
            const QString pipe = QDir(folder->temp()).filePath(QStringLiteral("held%1").arg(i));
            QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
            holders.emplace_back(provider->requestImageResponse(CoverImageProvider::sourceFor(pipe).mid(14), QSize(90, 90)));
            // opens once the worker reads it; the worker then waits for the end of the pipe
            int fd = -1;
            QElapsedTimer waited;
            waited.start();
            while ((fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK)) < 0 && waited.elapsed() < 10000)
                QTest::qWait(10);
            QVERIFY2(fd >= 0, "the worker did not open the pipe");
            pipes.push_back(fd);
        }

        std::vector<std::unique_ptr<QQuickImageResponse>> kept;
        std::vector<std::shared_ptr<std::atomic<int>>> finishes;
        for (int i = 0; i < 20; ++i) {
            QQuickImageResponse* response = provider->requestImageResponse(id + QStringLiteral("?r=%1").arg(i), QSize(90, 90));
            if (i % 2) {
                response->cancel();
                delete response;
                continue;
            }
            auto count = std::make_shared<std::atomic<int>>(0);
            // emitted on the worker's thread
            connect(response, &QQuickImageResponse::finished, response, [count] { ++*count; }, Qt::DirectConnection);
            response->cancel();
            kept.emplace_back(response);
            finishes.push_back(count);
        }
        for (int fd : pipes)
            ::close(fd);

        for (const auto& response : kept) {
            QTRY_VERIFY_WITH_TIMEOUT(CoverImageProvider::isFinished(response.get()), 10000);
            QVERIFY(!std::unique_ptr<QQuickTextureFactory>(response->textureFactory()));
        }
        std::unique_ptr<QQuickImageResponse> fresh(provider->requestImageResponse(id, QSize(90, 90)));
        QTRY_VERIFY_WITH_TIMEOUT(CoverImageProvider::isFinished(fresh.get()), 10000);
        std::unique_ptr<QQuickTextureFactory> texture(fresh->textureFactory());
        QVERIFY(texture);
        QCOMPARE(texture->image().size(), QSize(90, 90));
        // the destructor waits for the workers: no answer comes after it
        provider.reset();
        for (const auto& count : finishes)
            QCOMPARE(count->load(), 1);
    }
};

QTEST_MAIN(TestCoverPictures)
#include "tst_cover_pictures.moc"
