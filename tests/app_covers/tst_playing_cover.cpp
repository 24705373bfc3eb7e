/*
 * Checks how the cover of the playing song becomes a blurred background picture and an accent
 * colour. Pictures are written to a temporary folder, blurredCover turns a file into a small JPEG
 * with a key, and PlayingCoverController shows such results in two slots that take turns. The
 * controller test counts its changed signal, so it proves both that a swap happens and that no
 * extra one follows.
 */
#include "app/covers/cover_accent.h"
#include "app/covers/playing_cover_controller.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include "cover_fixtures.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTest>

using namespace velorin;
using namespace velorin::test;

class TestPlayingCover : public QObject {
    Q_OBJECT

    std::unique_ptr<TempAppFolder> folder;
    // Shortened delays for the test. The fixed 500 ms waits below have to stay longer than both
    // together, 50 + 400 = 450, or a late swap would go unnoticed.
    const PlayingCoverController::Timing quick{50, 400};

    QString write(const QString& name, const QByteArray& bytes) { return writeFile(folder->temp(), name, bytes); }

private slots:
    void init() { folder = std::make_unique<TempAppFolder>(); }
    void cleanup() { folder.reset(); }

    void blurredCoverIsASmallJpegKeyedByTheFile()
    {
        const QByteArray bytes = pngBytes(QSize(400, 200), Qt::darkCyan);
        const std::optional<BlurredCover> blurred = blurredCover(write("c.png", bytes));
        QVERIFY(blurred);
        // The key is the MD5 of the file's bytes, not of its name or of the blurred result, so the
        // same picture under two paths has one key.
        QCOMPARE(blurred->second, QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));
        const QImage image = QImage::fromData(blurred->first, "JPEG");
        // The longer side shrinks to 100 and the shape is kept: 400 x 200 becomes 100 x 50.
        QCOMPARE(image.size(), QSize(100, 50));
        QVERIFY(!blurredCover(write("bad.png", "not a picture")));
        QVERIFY(!blurredCover(folder->temp() + "/missing.png"));
    }

    // No cover at all is an ordinary state: no picture, and no error line in the log.
    void noCoverIsNoError()
    {
        // Has to exist before the call, since it is what collects the log lines.
        LogCapture log;
        QVERIFY(!blurredCover(QString()));
        QVERIFY2(log.messages(LogLevel::error).isEmpty() && log.messages(LogLevel::warning).isEmpty(), qPrintable(log.dump()));
    }

    void laterCoversSwapSlotsAfterTheDebounce()
    {
        const QString first = write("a.png", pngBytes(QSize(50, 50), Qt::red));
        const QString second = write("b.png", pngBytes(QSize(50, 50), Qt::blue));
        const QString fallback = write("default.png", pngBytes(QSize(50, 50), Qt::gray));
        PlayingCoverController controller(fallback, quick);
        QSignalSpy changed(&controller, &PlayingCoverController::changed);

        // the first call fills slot A at once; no file: the default
        runTask(controller.loadFor(std::nullopt));
        QCOMPARE(changed.count(), 1);
        QVERIFY(controller.slotA());
        QVERIFY(controller.image().startsWith("data:image/jpeg;base64,"));

        runTask(controller.loadFor(first));
        QCOMPARE(changed.count(), 1); // waits for the debounce
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 2, 2000);
        QVERIFY(!controller.showingA());
        // Slots are compared by key, which tells which source file each one holds.
        QCOMPARE(controller.slotB()->second, blurredCover(first)->second);

        // the same song again: no swap
        runTask(controller.loadFor(first));
        // Waits past the debounce, so that a swap that is merely late would still be counted.
        QTest::qWait(500);
        QCOMPARE(changed.count(), 2);

        // quick changes: only the last one shows, in slot A
        runTask(controller.loadFor(second));
        runTask(controller.loadFor(first));
        runTask(controller.loadFor(second));
        // Slot B still shows first, so the last of the three calls is a real change. One signal,
        // not three, proves that the earlier calls were dropped.
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 3, 2000);
        QTest::qWait(500);
        QCOMPARE(changed.count(), 3);
        QVERIFY(controller.showingA());
        QCOMPARE(controller.slotA()->second, blurredCover(second)->second);

        // a file that is no picture changes nothing
        runTask(controller.loadFor(write("bad.png", "<html>")));
        QTest::qWait(500);
        QCOMPARE(changed.count(), 3);
    }

    void accentColourOfTheCover_data()
    {
        QTest::addColumn<QColor>("muted");
        QTest::addColumn<QColor>("vibrant");
        QTest::addColumn<QColor>("source");
        const QColor muted = QColor::fromRgb(120, 140, 100);
        const QColor vibrant = QColor::fromRgb(250, 30, 60);
        QTest::newRow("no colours: the default") << QColor() << QColor() << QColor::fromRgba(kDefaultCoverAccent);
        // Both colours are present, so this row fixes the order of choice: muted wins over
        // vibrant.
        QTest::newRow("muted first") << muted << vibrant << muted;
        QTest::newRow("vibrant without muted") << QColor() << vibrant << vibrant;
        QTest::newRow("grey stays grey") << QColor(Qt::gray) << QColor() << QColor(Qt::gray);
    }

    void accentColourOfTheCover()
    {
        QFETCH(QColor, muted);
        QFETCH(QColor, vibrant);
        QFETCH(QColor, source);
        // An invalid QColor in a data row stands for a colour that the cover did not yield.
        auto given = [](const QColor& c) { return c.isValid() ? std::optional<QColor>(c) : std::nullopt; };
        const QColor target = coverAccentTarget(given(muted), given(vibrant));
        QCOMPARE(target.alpha(), 255);
        // Lightness is fixed at 0.32 whatever the source; only hue and saturation are taken over.
        QVERIFY(qAbs(target.lightnessF() - 0.32) < 0.005);
        // Grey has no hue to compare. Its saturation must stay exactly 0, or a tint would appear.
        if (source.hslSaturationF() == 0) {
            QCOMPARE(target.hslSaturationF(), 0.0f);
            return;
        }
        QVERIFY(qAbs(target.hslHueF() - source.hslHueF()) < 0.01);
        QVERIFY(qAbs(target.hslSaturationF() - source.hslSaturationF()) < 0.01);
    }
};

QTEST_GUILESS_MAIN(TestPlayingCover)
#include "tst_playing_cover.moc"
