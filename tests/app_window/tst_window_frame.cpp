/*
 * Tests window code on real QWindow objects: saving the size after a drag, choosing and renewing
 * the window effect, and hiding on close. Global settings are reset and a preference store is
 * opened in a temporary folder before each test, so a size saved by one can't show up in the next.
 * The resize tests need a running event loop and real time. The effect tests pass theme and system
 * version in through table rows or callbacks and read the outcome from the resulting request.
 */
#include "app/window/app_exit.h"
#include "app/window/window_effect.h"
#include "app/window/window_frame_saver.h"
#include "base/app_events.h"
#include "player/player_service.h"
#include "settings/global_settings.h"
#include "settings/preference_store.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <functional>

using namespace velorin;

class TestWindowFrame : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        GlobalSettings::instance().reset();
        // The folder has to come first, because the path of the preferences file is built from it.
        m_folder = std::make_unique<test::TempAppFolder>();
        PreferenceStore::instance().open(QDir(m_folder->support()).filePath(QStringLiteral("preferences.json")));
    }

    void cleanup()
    {
        // Reverse order of init: the store lets go of its file while the folder object still
        // exists.
        PreferenceStore::instance().close();
        m_folder.reset();
    }

    void resizingSavesOnceAfterTheLastResize()
    {
        test::LogCapture log;
        QWindow window;
        window.resize(1000, 600);
        window.show();
        WindowFrameSaver saver(window);
        QSignalSpy saved(&saver, &WindowFrameSaver::saved);

        // A 3 s drag of the window edge, one resize every 100 ms, ending at 1200 x 800. Each resize
        // is a timer armed by the one before: it falls due before the saver's wait, however late a
        // loaded machine runs both. The save has to come before a timer due 1 s after the last resize.
        QObject scope;
        QElapsedTimer sinceLast;
        int step = 0;
        qsizetype savedDuringDrag = 0;
        // -1 means the bound timer has not run yet, which keeps it apart from a real count of 0.
        qsizetype savedByBound = -1;
        qint64 delay = -1;
        connect(&saver, &WindowFrameSaver::saved, &scope, [&] { delay = sinceLast.elapsed(); });
        // The timers run copies of this function, but the copies still refer to the locals here.
        // Tying them to scope cancels pending ones if a failed check leaves the test early.
        std::function<void()> resizeOnce = [&] {
            // Sampled before the next resize, so a save that slipped in between two steps of the
            // drag is caught.
            savedDuringDrag = std::max(savedDuringDrag, saved.size());
            ++step;
            sinceLast.start();
            // Integer arithmetic from the start size: step 1 adds 200 / 30 = 6 and gives 1006 x
            // 606, step 30 adds exactly 200 and gives 1200 x 800.
            window.resize(1000 + step * 200 / 30, 600 + step * 200 / 30);
            if (step < 30)
                QTimer::singleShot(100, Qt::PreciseTimer, &scope, resizeOnce);
            else
                QTimer::singleShot(1000, Qt::PreciseTimer, &scope, [&] { savedByBound = saved.size(); });
        };
        resizeOnce();
        QVERIFY(test::waitUntil([&] { return step == 30; }, 30000));
        QCOMPARE(savedDuringDrag, 0);
        QCOMPARE(window.size(), QSize(1200, 800));
        // wait() reports only signals that arrive after it is called, so a save that already
        // happened has to be accepted by its count.
        QVERIFY(saved.size() == 1 || saved.wait(5000));
        QVERIFY2(delay >= 500, qPrintable(QString::number(delay)));
        QVERIFY(test::waitUntil([&] { return savedByBound >= 0; }, 5000));
        QCOMPARE(savedByBound, 1);
        // Leaves time for a second, late save, which would raise the count to 2.
        QTest::qWait(700);
        QCOMPARE(saved.size(), 1);

        QCOMPARE(log.count(QStringLiteral("保存窗口大小：Size(1200.0, 800.0)")), 1);
        // Searching by the leading text alone also finds a line with some other size, such as one
        // from the middle of the drag.
        QCOMPARE(log.count(QStringLiteral("保存窗口大小："), true), 1);
        const auto stored = PreferenceStore::instance().text(QStringLiteral("window_frame_settings"));
        QVERIFY(stored);
        const QJsonObject json = QJsonDocument::fromJson(stored->toUtf8()).object();
        QCOMPARE(json.value(QStringLiteral("width")).toDouble(), 1200.0);
        QCOMPARE(json.value(QStringLiteral("height")).toDouble(), 800.0);
    }

    void noResizeNoSave()
    {
        QWindow window;
        window.resize(1000, 600);
        // The saver is built before show(), unlike in the drag test, so whatever size events come
        // with showing the window reach it and still must not cause a save.
        WindowFrameSaver saver(window);
        QSignalSpy saved(&saver, &WindowFrameSaver::saved);
        window.show();
        QTest::qWait(700);
        QCOMPARE(saved.size(), 0);
        QVERIFY(!PreferenceStore::instance().text(QStringLiteral("window_frame_settings")));
    }

    void effectDecision_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("build");
        QTest::addColumn<int>("kind");
        QTest::addColumn<quint32>("tint");
        QTest::newRow("windows 10 dark") << int(ThemeType::darkTheme) << true << 10 << 19045 << int(WindowEffectKind::aero) << 0xCC222222u;
        QTest::newRow("windows 11 light") << int(ThemeType::lightTheme) << false << 10 << 22631 << int(WindowEffectKind::acrylic) << 0x22DDDDDDu;
        // Windows 11 still reports major version 10, so the build number decides: 22000 is the
        // lowest build here that gets acrylic, while 19045 gets aero.
        QTest::newRow("windows 11 first build") << int(ThemeType::darkTheme) << true << 10 << 22000 << int(WindowEffectKind::acrylic) << 0xCC222222u;
        QTest::newRow("default theme on 10") << int(ThemeType::defaultTheme) << true << 10 << 19045 << int(WindowEffectKind::disabled) << 0u;
        QTest::newRow("default theme on 11") << int(ThemeType::defaultTheme) << false << 10 << 22631 << int(WindowEffectKind::disabled) << 0u;
        // A system without a Windows version still gets a request, with the same kind as Windows
        // 10 and the tint of the light theme.
        QTest::newRow("not windows") << int(ThemeType::lightTheme) << false << -1 << 0 << int(WindowEffectKind::aero) << 0x22DDDDDDu;
    }

    void effectDecision()
    {
        QFETCH(int, theme);
        QFETCH(bool, dark);
        QFETCH(int, major);
        QFETCH(int, build);
        QFETCH(int, kind);
        QFETCH(quint32, tint);
        const WindowEffectRequest request = decideWindowEffect(ThemeType(theme), dark, windowsGenerationOf(major, build));
        QCOMPARE(int(request.kind), kind);
        QCOMPARE(request.tint, tint);
        // The default theme asks for dark whatever was passed in: the row "default theme on 11"
        // passes false and expects true.
        QCOMPARE(request.dark, ThemeType(theme) == ThemeType::defaultTheme ? true : dark);
    }

    void effectFollowsTheTheme()
    {
        EventBus bus;
        NoopWindowEffectBackend backend;
        ThemeType type = ThemeType::lightTheme;
        bool dark = false;
        // The callbacks read the locals by reference, so changing type and dark below is enough
        // for the next request to see the new theme.
        WindowEffectService service(backend, bus, {[&] { return type; }, [&] { return dark; }, [] { return std::pair(10, 22631); }});
        service.setUpWindowEffect();
        // One setup leads to three requests, and they may take a while to arrive, hence the
        // polling. The exact count matters because the theme change must add just one, making 4.
        QTRY_COMPARE_WITH_TIMEOUT(backend.requests().size(), 3, 3000);
        QCOMPARE(backend.requests().last(), (WindowEffectRequest{WindowEffectKind::acrylic, 0x22DDDDDDu, false}));

        // a switch to dark takes effect without a restart
        type = ThemeType::darkTheme;
        dark = true;
        bus.fire(ThemeChangedEvent{});
        bus.drain();
        QTRY_COMPARE(backend.requests().size(), 4);
        QCOMPARE(backend.requests().last(), (WindowEffectRequest{WindowEffectKind::acrylic, 0xCC222222u, true}));
    }

    void closingHidesWhileATrayIsThere()
    {
        QWindow window;
        window.resize(1000, 600);
        window.show();
        PlayerService player;
        bool tray = true;
        MainWindowCloseGuard guard(window, player, [&] { return tray; });
        window.close();
        QVERIFY(!window.isVisible());
        // the window object stays usable and comes back
        window.show();
        QVERIFY(window.isVisible());
    }

private:
    // Made anew before each test function and data row, as Qt Test calls init for both.
    std::unique_ptr<test::TempAppFolder> m_folder;
};

// QWindow needs a GUI application object, which the guiless main of the other tests does not
// create.
QTEST_MAIN(TestWindowFrame)
#include "tst_window_frame.moc"
