#include "components/toast/toast_center.h"
#include "components/toast/toasts.h"
#include "model/app_localizations.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

#include <stdexcept>

using namespace velorin;
using velorin::test::QmlTestView;
using velorin::test::waitUntil;

namespace {

// A page button under the app layers; it counts its clicks.
const QString pageWithButton = QStringLiteral(
    "Button { objectName: \"pageButton\"; property int clicks: 0; x: 450; y: 280; width: 100; height: 40;"
    " text: \"Page\"; onClicked: clicks++ }");

int clicks(QmlTestView& view)
{
    return view.get(QStringLiteral("pageButton"))->property("clicks").toInt();
}

// Runs `step` on a precise timer `ms` from now. The timers of one thread fire in the order they
// fall due, however late a loaded machine runs them: what a toast's timer does before a timer
// started with it and due later has fired is done on time, not merely within a window of wall time.
void at(QObject* scope, int ms, std::function<void()> step)
{
    QTimer::singleShot(ms, Qt::PreciseTimer, scope, std::move(step));
}

} // namespace

class TestToasts : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        setAppLocale(QLocale(QLocale::English));
    }

    void cleanup()
    {
        hideLoading();
        // Every toast of a test has closed before the next one starts.
        QVERIFY(waitUntil([] {
            return ToastCenter::instance().notifications()->count() == 0 && !ToastCenter::instance().plainToastShown();
        }, 6000));
    }

    void notificationsStackAndCloseOnTheirOwnTimers()
    {
        QmlTestView view;
        QVERIFY(view.load(QmlTestView::withAppLayers()));
        NotificationList* list = ToastCenter::instance().notifications();
        QElapsedTimer clock;
        QHash<int, qint64> closedAt;
        QObject scope;  // ends the connection with this test
        connect(list, &NotificationList::closing, &scope, [&](int id) { closedAt[id] = clock.elapsed(); });

        // Each toast has to be closing before a timer started with it and due 2.9 s later fires.
        qint64 secondAt = -1;
        int closedByFirstBound = -1;
        int closedBySecondBound = -1;
        clock.start();
        showSuccessToast(QStringLiteral("first"));
        at(&scope, 2900, [&] { closedByFirstBound = int(closedAt.size()); });
        // Due before the first toast closes, however late it runs.
        at(&scope, 1000, [&] {
            secondAt = clock.elapsed();
            showSuccessToast(QStringLiteral("second"));
            at(&scope, 2900, [&] { closedBySecondBound = int(closedAt.size()); });
        });
        QVERIFY(waitUntil([&] { return secondAt >= 0; }, 5000));
        QVERIFY(waitUntil([&] { return view.findAll(QStringLiteral("notifyToast")).size() == 2; }));

        // Both at the top centre, 100 px down; the newer one is drawn over the older.
        const auto toasts = view.findAll(QStringLiteral("notifyToast"));
        for (QQuickItem* toast : toasts) {
            const QRectF rect = QmlTestView::sceneRect(toast);
            QCOMPARE(rect.top(), 100.0);
            QVERIFY(qAbs(rect.center().x() - 500) <= 1);
        }
        QQuickItem* first = toasts[0]->property("message") == QStringLiteral("first") ? toasts[0] : toasts[1];
        QQuickItem* second = first == toasts[0] ? toasts[1] : toasts[0];
        QVERIFY(second->z() > first->z());
        QCOMPARE(second->property("kind").toString(), QStringLiteral("success"));

        QVERIFY(waitUntil([&] { return closedAt.size() == 2; }, 10000));
        QVERIFY(waitUntil([&] { return closedBySecondBound >= 0; }, 10000));
        const QList<int> ids = closedAt.keys();
        const qint64 firstClosed = std::min(closedAt[ids[0]], closedAt[ids[1]]);
        const qint64 secondClosed = std::max(closedAt[ids[0]], closedAt[ids[1]]);
        QVERIFY2(firstClosed >= 2500, qPrintable(QString::number(firstClosed)));
        QCOMPARE(closedByFirstBound, 1);
        QVERIFY2(secondClosed - secondAt >= 2500, qPrintable(QString::number(secondClosed - secondAt)));
        QCOMPARE(closedBySecondBound, 2);
        QVERIFY(waitUntil([&] { return view.findAll(QStringLiteral("notifyToast")).isEmpty(); }));
    }

    void plainToastIsReplacedInPlace()
    {
        QmlTestView view;
        QVERIFY(view.load(QmlTestView::withAppLayers()));
        ToastCenter& center = ToastCenter::instance();
        QElapsedTimer clock;
        qint64 hiddenAt = -1;
        QObject scope;
        connect(&center, &ToastCenter::plainToastChanged, &scope, [&] {
            if (!center.plainToastShown())
                hiddenAt = clock.elapsed();
        });

        // Each replacement is due before the toast it replaces would hide; what is shown is read
        // 300 ms after the third, and it has to be hidden before a timer due 2.4 s after it fires.
        qint64 thirdAt = -1;
        qint64 hiddenBy300 = -2;
        qint64 hiddenByBound = -2;
        qsizetype shownCount = -1;
        QString shownText;
        QRectF rect;
        clock.start();
        showPlainToast(QStringLiteral("one"));
        at(&scope, 1000, [&] {
            showPlainToast(QStringLiteral("two"));
            at(&scope, 1000, [&] {
                thirdAt = clock.elapsed();
                showPlainToast(QStringLiteral("three"));
                at(&scope, 2400, [&] { hiddenByBound = hiddenAt; });
                at(&scope, 300, [&] {
                    hiddenBy300 = hiddenAt;
                    const auto shown = view.findAll(QStringLiteral("plainToast"), true);
                    shownCount = shown.size();
                    shownText = view.get(QStringLiteral("plainToastText"))->property("text").toString();
                    if (!shown.isEmpty())
                        rect = QmlTestView::sceneRect(shown.first());
                });
            });
        });
        QVERIFY(waitUntil([&] { return shownCount >= 0; }, 10000));

        QCOMPARE(hiddenBy300, -1);
        QCOMPARE(shownCount, 1);
        QCOMPARE(shownText, QStringLiteral("three"));
        QCOMPARE(rect.bottom(), 500.0);
        QVERIFY(qAbs(rect.center().x() - 500) <= 1);

        QVERIFY(waitUntil([&] { return hiddenAt >= 0 && hiddenByBound != -2; }, 10000));
        QVERIFY2(hiddenAt - thirdAt >= 2000, qPrintable(QString::number(hiddenAt - thirdAt)));
        QVERIFY2(hiddenByBound >= 0, "still shown 2.4 s after the last message");
        QVERIFY(waitUntil([&] { return !view.find(QStringLiteral("plainToast"), true); }));
    }

    void errorToastWithoutMessage_data()
    {
        QTest::addColumn<QLocale::Language>("language");
        QTest::addColumn<QString>("text");
        QTest::newRow("en") << QLocale::English << QStringLiteral("Unknown Error");
        QTest::newRow("zh") << QLocale::Chinese << QStringLiteral("未知错误");
    }

    void errorToastWithoutMessage()
    {
        QFETCH(QLocale::Language, language);
        QFETCH(QString, text);
        setAppLocale(QLocale(language));
        QmlTestView view;
        QVERIFY(view.load(QmlTestView::withAppLayers()));
        showErrorToast();
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("notifyToast")); }));
        QQuickItem* toast = view.get(QStringLiteral("notifyToast"));
        QCOMPARE(toast->property("kind").toString(), QStringLiteral("error"));
        QCOMPARE(toast->findChild<QQuickItem*>(QStringLiteral("notifyToastText"))->property("text").toString(), text);
    }

    void loadingOverlayBlocksThePage()
    {
        QmlTestView view;
        QVERIFY(view.load(QmlTestView::withAppLayers(pageWithButton)));
        QQuickItem* button = view.get(QStringLiteral("pageButton"));
        view.click(button);
        QCOMPARE(clicks(view), 1);

        showLoading(QStringLiteral("3/10"), 0.3);
        QVERIFY(waitUntil([&] { return view.get(QStringLiteral("loadingOverlay"))->opacity() == 1.0; }));
        QQuickItem* ring = view.get(QStringLiteral("loadingRing"));
        QVERIFY(ring->isVisible());
        QCOMPARE(ring->property("progress").toDouble(), 0.3);
        QVERIFY(!view.get(QStringLiteral("loadingSpinner"))->isVisible());
        QCOMPARE(view.get(QStringLiteral("loadingText"))->property("text").toString(), QStringLiteral("3/10"));
        view.click(button);
        QCOMPARE(clicks(view), 1);

        // A second call refreshes the box in place; the overlay stays open.
        showLoading(QStringLiteral("4/10"), 0.4);
        QCOMPARE(view.get(QStringLiteral("loadingText"))->property("text").toString(), QStringLiteral("4/10"));
        QCOMPARE(view.get(QStringLiteral("loadingOverlay"))->opacity(), 1.0);

        // Every level the overlay passes through on its way out, however few frames a loaded machine draws.
        QQuickItem* overlay = view.get(QStringLiteral("loadingOverlay"));
        QList<qreal> levels;
        QObject scope;
        connect(overlay, &QQuickItem::opacityChanged, &scope, [&] { levels << overlay->opacity(); });
        hideLoading();
        QVERIFY(waitUntil([&] { return !overlay->isVisible(); }));
        QVERIFY2(std::any_of(levels.begin(), levels.end(), [](qreal level) { return level > 0 && level < 1; }),
                 "fades out");
        view.click(button);
        QCOMPARE(clicks(view), 2);
    }

    void loadingWithoutArgumentsShowsSpinner()
    {
        setAppLocale(QLocale(QLocale::Chinese));
        QmlTestView view;
        QVERIFY(view.load(QmlTestView::withAppLayers()));
        showLoading();
        QVERIFY(waitUntil([&] { return view.get(QStringLiteral("loadingSpinner"))->isVisible(); }));
        QVERIFY(!view.get(QStringLiteral("loadingRing"))->isVisible());
        QCOMPARE(view.get(QStringLiteral("loadingText"))->property("text").toString(), QStringLiteral("加载中..."));
    }

    void loadingGuardHidesOnEveryPath()
    {
        ToastCenter& center = ToastCenter::instance();
        try {
            LoadingGuard guard(QStringLiteral("1/2"), 0.5);
            QVERIFY(center.loadingShown());
            guard.update(QStringLiteral("2/2"), 1.0);
            QCOMPARE(center.loadingMessage(), QStringLiteral("2/2"));
            throw std::runtime_error("server failed");
        } catch (const std::runtime_error&) {
        }
        QVERIFY(!center.loadingShown());
    }
};

QTEST_MAIN(TestToasts)
#include "tst_toasts.moc"
