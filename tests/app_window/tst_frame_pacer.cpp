#include "app/window/frame_pacer.h"

#include <QScreen>
#include <QWindow>
#include <QtTest>

#include <cmath>

using namespace velorin;
using namespace std::chrono_literals;

namespace {

// Counts the frame requests that reach the window (installed before the pacer, so it sees only
// what the pacer lets through).
class RequestCounter : public QObject {
public:
    int requests = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            ++requests;
        return QObject::eventFilter(watched, event);
    }
};

void askForFrame(QWindow& window)
{
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&window, &request);
}

} // namespace

class TestFramePacer : public QObject {
    Q_OBJECT

private slots:
    void oneFramePerRefresh()
    {
        QWindow window;
        RequestCounter counter;
        window.installEventFilter(&counter);
        ManualSteadyClock clock;
        clock.advance(1000ms);
        FramePacer pacer(window, clock);
        const double hz = window.screen()->refreshRate() >= 1 ? window.screen()->refreshRate() : 60.0;
        QCOMPARE(pacer.interval(), std::chrono::milliseconds(qint64(std::ceil(1000.0 / hz))));

        // The first frame after a pause starts at once.
        askForFrame(window);
        QCOMPARE(counter.requests, 1);

        // An animation asking again right after its frame, several times within one refresh:
        // one frame, once the refresh is over.
        clock.advance(5ms);
        for (int i = 0; i < 4; ++i)
            askForFrame(window);
        QCOMPARE(counter.requests, 1);
        QTRY_COMPARE_WITH_TIMEOUT(counter.requests, 2, 5000);
        QTest::qWait(3 * int(pacer.interval().count()));
        QCOMPARE(counter.requests, 2);

        // Held again until the clock has moved a whole refresh past that frame.
        askForFrame(window);
        QCOMPARE(counter.requests, 2);
        clock.advance(pacer.interval());
        askForFrame(window);
        QCOMPARE(counter.requests, 3);
        // and the held one does not come on top of it
        QTest::qWait(3 * int(pacer.interval().count()));
        QCOMPARE(counter.requests, 3);
    }
};

QTEST_MAIN(TestFramePacer)
#include "tst_frame_pacer.moc"
