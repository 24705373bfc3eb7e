/*
 * Drives the QML cover control in a real view and judges it by its properties, its named child
 * items and grabbed pixels. Sources are files in a temporary folder that lasts for the whole run,
 * or addresses on a fake HTTP server whose delayed or refused answers bring out the loading and
 * retry states. Loading is asynchronous, so the tests poll for what should happen and let some
 * time pass before asserting that something did not. State kept outside the view, such as resolved
 * covers and the replaced clock, is reset so that it cannot leak into the next test.
 */
#include "app/covers/cover_source.h"
#include "base/event_bus.h"
#include "model/background_task_event.h"
#include "support/fake_http_server.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include "cover_fixtures.h"

#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace velorin;
using namespace velorin::test;

class TestCoverImage : public QObject {
    Q_OBJECT

    std::unique_ptr<TempAppFolder> folder;

    QString write(const QString& name, const QByteArray& bytes) { return writeFile(folder->temp(), name, bytes); }

    // The properties must arrive with their own placeholders already filled in, as they are pasted
    // into the QML text as they are. The object name is what the tests look the control up by.
    static QString coverQml(const QString& properties)
    {
        return QStringLiteral("Item { width: 200; height: 200; CoverImage { objectName: \"cover\"; size: 80; %1 } }")
            .arg(properties);
    }

    static BackgroundTaskEvent runningConnection(bool running)
    {
        BackgroundTaskEvent event;
        event.type = BackgroundTaskType::connectServer;
        event.running = running;
        return event;
    }

    // The picture item may not exist at all, which counts as not shown.
    static bool showsPicture(QmlTestView& view)
    {
        QQuickItem* picture = view.find(QStringLiteral("coverPicture"));
        return picture && picture->isVisible();
    }

private slots:
    void initTestCase() { folder = std::make_unique<TempAppFolder>(); }
    void cleanupTestCase() { folder.reset(); }
    // Runs before each test function and each data row, so that an answer remembered from an
    // earlier one cannot stand in for a new load.
    void init() { CoverSource::forgetResolved(); }

    void showsAPictureOrItsPlaceholder_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("radius");
        QTest::addColumn<bool>("picture");
        QTest::newRow("picture") << pngBytes(QSize(400, 400), Qt::red) << 0 << true;
        QTest::newRow("rounded picture") << jpegBytes(QSize(300, 200), Qt::red) << 12 << true;
        QTest::newRow("error page") << QByteArray("<html>500</html>") << 0 << false;
        // Really one pixel, but at 4 bytes a pixel the claimed size would need 1.6 GB, so it has
        // to be refused by its header.
        QTest::newRow("huge png") << pngClaimingSize(QSize(20000, 20000)) << 0 << false;
        // The signature and the IHDR chunk take 33 bytes, so the header survives the cut at 200
        // and the damage lies only in the data behind it.
        QTest::newRow("cut-off png") << pngBytes(QSize(300, 300)).left(200) << 8 << false;
    }

    void showsAPictureOrItsPlaceholder()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, radius);
        QFETCH(bool, picture);
        // The folder is shared by the rows, so the row's tag goes into the name to give each its
        // own file.
        const QString path = write(QStringLiteral("cover%1.bin").arg(QTest::currentDataTag()), bytes);
        // a file the decoder refuses is no cover, not a picture that fails in the view
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        QmlTestView view;
        // `ended` counts the loads that came to an end, from the start on
        QVERIFY(view.load(coverQml(QStringLiteral("property int ended: 0; onLoadingChanged: if (!loading) ++ended; "
                                                  "source: \"%1\"; radius: %2").arg(path).arg(radius))));
        QQuickItem* cover = view.get(QStringLiteral("cover"));
        if (picture) {
            QVERIFY(waitUntil([&] { return cover->property("file").toString() == path; }));
            QVERIFY(waitUntil([&] { return showsPicture(view); }));
            QVERIFY(cover->property("hasCover").toBool());
            const QImage shot = view.grab();
            const QPointF middle = QmlTestView::sceneRect(cover).center();
            // A threshold, because JPEG does not keep colours exactly. The middle is also clear of
            // the rounded corners.
            QCOMPARE(shot.pixelColor(middle.toPoint()).red() > 200, true);
            return;
        }
        // the decoder refuses it: the box stays, and nothing is drawn over it
        QVERIFY(waitUntil([&] { return cover->property("ended").toInt() > 0; }, 10000));
        // Gives a picture that wrongly turns up late the time to appear before its absence is
        // checked.
        QTest::qWait(300);
        QCOMPARE(cover->property("file").toString(), QString());
        QVERIFY(!showsPicture(view));
        QVERIFY(view.get(QStringLiteral("coverBox"))->isVisible());
        QVERIFY(!cover->property("hasCover").toBool());
    }

    // While a cover is being fetched the loading box stands in; it goes with the answer.
    void theLoadingBoxShowsWhileACoverIsFetched()
    {
        FakeHttpServer server;
        // The answer is held back for 300 ms; once the request has reached the server, the control
        // is sure to be between asking and receiving, and the boxes can be checked.
        server.route("GET", "/wait.png", FakeReply::ok(pngBytes(), "image/png").delayed(300));
        QmlTestView view;
        QVERIFY(view.load(coverQml(QStringLiteral("source: \"%1\"").arg(server.url("/wait.png").toString()))));
        QVERIFY(server.waitForRequests(1, 3000));
        QQuickItem* box = view.find(QStringLiteral("coverLoadingBox"));
        QVERIFY(box && box->isVisible());
        QVERIFY(!view.get(QStringLiteral("coverBox"))->isVisible());
        QVERIFY(waitUntil([&] { return showsPicture(view); }));
        // The loading box must be gone from the view, not merely hidden.
        QVERIFY(waitUntil([&] { return !view.find(QStringLiteral("coverLoadingBox")); }));
    }

    // The wait follows a clock the test moves: a loaded machine that runs the view late
    // cannot make the wait look over.
    void lazyCoversWaitBeforeAsking()
    {
        ManualSteadyClock clock;
        CoverSource::useClock(&clock);
        // Runs even when a failed check leaves the function early. It is declared after the clock
        // and before the view, so the view goes first, then the source lets go of the clock, and
        // only then is the clock destroyed.
        const auto restore = qScopeGuard([] { CoverSource::useClock(nullptr); });
        FakeHttpServer server;
        server.route("GET", "/a.png", FakeReply::ok(pngBytes(), "image/png"));
        QmlTestView view;
        QVERIFY(view.load(coverQml(QStringLiteral("lazy: true; source: \"%1\"").arg(server.url("/a.png").toString()))));
        // Longer than the wait in real time: the control's timer wakes, and finds the wait not over.
        QTest::qWait(600);
        // The wait is 400 ms on this clock: at 399 nothing may have been asked, however much real
        // time has passed, and the single millisecond added below brings the request.
        clock.advance(std::chrono::milliseconds(399));
        QTest::qWait(600);
        QCOMPARE(server.requestCount(), 0);
        clock.advance(std::chrono::milliseconds(1));
        QVERIFY(server.waitForRequests(1, 5000));
        QVERIFY(waitUntil([&] { return showsPicture(view); }));
    }

    void aFailedCoverIsAskedAgainAfterTheServerConnects()
    {
        FakeHttpServer server;
        server.route("GET", "/late.png", FakeReply::ok(pngBytes(), "image/png"));
        // The queued 503 answers the first request; the standing route above serves the picture to
        // the second.
        server.enqueue("GET", "/late.png", FakeReply::withStatus(503));
        QmlTestView view;
        QVERIFY(view.load(coverQml(QStringLiteral("source: \"%1\"").arg(server.url("/late.png").toString()))));
        QQuickItem* cover = view.get(QStringLiteral("cover"));
        QVERIFY(server.waitForRequests(1, 3000));
        QVERIFY(waitUntil([&] { return !cover->property("loading").toBool(); }));
        QTest::qWait(100);
        QVERIFY(!showsPicture(view));

        // a connection step that is still running changes nothing; its end asks again
        appEventBus().fire(runningConnection(true));
        appEventBus().drain();
        QTest::qWait(100);
        QCOMPARE(server.requestCount(), 1);
        appEventBus().fire(runningConnection(false));
        QVERIFY(waitUntil([&] { return showsPicture(view); }));
        // One refused request and one after the connection ended: the event must not cause more
        // than a single new attempt.
        QCOMPARE(server.requestCount(), 2);
    }

    void anotherItemLoadsItsOwnCover()
    {
        const QString first = write(QStringLiteral("first.png"), pngBytes(QSize(50, 50), Qt::red));
        const QString second = write(QStringLiteral("second.png"), pngBytes(QSize(50, 50), Qt::blue));
        QmlTestView view;
        QVERIFY(view.load(coverQml(QStringLiteral("source: \"%1\"").arg(first))));
        QQuickItem* cover = view.get(QStringLiteral("cover"));
        QVERIFY(waitUntil([&] { return showsPicture(view); }));
        // Attached only after the first picture is shown, so the count covers the second load
        // alone. The string form is needed because QQuickItem itself declares no such signal.
        QSignalSpy loaded(cover, SIGNAL(coverLoaded(QString)));
        cover->setProperty("source", second);
        QVERIFY(waitUntil([&] { return cover->property("file").toString() == second; }));
        // The file property changes before the new picture is drawn, so the pixels are polled
        // instead of being read once.
        QVERIFY(waitUntil([&] {
            const QImage shot = view.grab();
            return shot.pixelColor(QmlTestView::sceneRect(cover).center().toPoint()).blue() > 200;
        }));
        QCOMPARE(loaded.count(), 1);
    }

    void leavingWhileALoadRunsIsQuiet()
    {
        FakeHttpServer server;
        // The server lives outside the inner block, so it can still answer after the view is
        // destroyed. Waiting for the request first makes sure that a load is under way at that
        // moment, and the 700 ms at the end outlast the 400 ms delay, so the answer arrives while
        // the test is still running.
        server.route("GET", "/slow.png", FakeReply::ok(pngBytes(), "image/png").delayed(400));
        {
            QmlTestView view;
            QVERIFY(view.load(coverQml(QStringLiteral("source: \"%1\"").arg(server.url("/slow.png").toString()))));
            QVERIFY(server.waitForRequests(1, 3000));
        }
        // the answer arrives after the control has gone
        QTest::qWait(700);
    }
};

// The views need a GUI application, which this macro creates.
QTEST_MAIN(TestCoverImage)
#include "tst_cover_image.moc"
