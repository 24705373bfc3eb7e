/*
 * Checks what happens when a page's asynchronous load ends after the page has been destroyed. A
 * controller starts a load that waits on a gate; the test optionally destroys the view and the
 * controller, then opens the gate with success or failure. The result is read from a redraw
 * counter and from the captured error log, both of which outlive the page. The four rows combine
 * staying or leaving with success or failure.
 */
#include "components/page/page_load.h"
#include "model/app_localizations.h"
#include "support/log_capture.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QQuickItem>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace velorin;
using velorin::test::LogCapture;
using velorin::test::QmlTestView;
using velorin::test::waitUntil;

namespace {

// The answer of a slow server: the load waits until the test opens the gate.
class Gate : public QObject {
    Q_OBJECT
signals:
    void opened(bool fail);
};

// A page's controller: one load whose result the page draws.
class PageController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY changed)
public:
    // The counter is owned by the caller, so it can still be read once this controller has been
    // deleted.
    explicit PageController(Gate* gate, int* redraws) : m_gate(gate), m_redraws(redraws) {}
    QString title() const { return m_title; }

    void load()
    {
        loadWhileMounted(
            this, fetch(m_gate),
            [this](QString title) {
                m_title = title;
                ++*m_redraws;
                emit changed();
            },
            QStringLiteral("加载页面失败"));
    }

signals:
    void changed();

private:
    // Static, with the gate as its own parameter: the coroutine can resume after the controller is
    // gone, so it must not reach for any member through this.
    static QCoro::Task<QString> fetch(QPointer<Gate> gate)
    {
        const bool fail = co_await qCoro(gate.data(), &Gate::opened);
        if (fail)
            throw std::runtime_error("connection refused");
        co_return QStringLiteral("Loaded");
    }

    Gate* m_gate;
    int* m_redraws;
    QString m_title;
};

} // namespace

class TestPageLifecycle : public QObject {
    Q_OBJECT

private slots:
    void init() { setAppLocale(QLocale(QLocale::English)); }

    void loadEndsAfterThePageIsGone_data()
    {
        QTest::addColumn<bool>("leave");
        QTest::addColumn<bool>("fail");
        QTest::addColumn<int>("redraws");
        QTest::addColumn<int>("errors");
        QTest::newRow("page stays") << false << false << 1 << 0;
        QTest::newRow("page stays, load fails") << false << true << 0 << 1;
        QTest::newRow("page left") << true << false << 0 << 0;
        QTest::newRow("page left, load fails") << true << true << 0 << 0;
    }

    // A page left while its load runs: the load finishes without redrawing it, without a crash
    // (the dev build runs under AddressSanitizer) and without an error in the log.
    void loadEndsAfterThePageIsGone()
    {
        QFETCH(bool, leave);
        QFETCH(bool, fail);
        QFETCH(int, redraws);
        QFETCH(int, errors);
        LogCapture log;
        Gate gate;
        int drawn = 0;
        auto controller = std::make_unique<PageController>(&gate, &drawn);
        auto view = std::make_unique<QmlTestView>(QSize(300, 100));
        QVERIFY(view->load(QStringLiteral("Text { objectName: 'title'; property QtObject page; text: page ? page.title : '' }"),
                           {{"page", QVariant::fromValue(static_cast<QObject*>(controller.get()))}}));
        controller->load();
        if (leave) {
            // The view goes first because its text is bound to the controller's title. Both go
            // before the gate opens, so the load is still suspended when its page disappears.
            view.reset();
            controller.reset();
        }
        emit gate.opened(fail);
        // Gives the resumed coroutine and its follow-up work time to run, so that an unwanted
        // redraw or log entry would show up in the counts below.
        QTest::qWait(50);
        QCOMPARE(drawn, redraws);
        QCOMPARE(log.messages(LogLevel::error).size(), errors);
        if (errors)
            QVERIFY(log.contains(QStringLiteral("加载页面失败: connection refused")));
        if (!leave && !fail)
            QVERIFY(waitUntil([&] { return view->get(QStringLiteral("title"))->property("text") == "Loaded"; }));
    }
};

QTEST_MAIN(TestPageLifecycle)
#include "tst_page_lifecycle.moc"
