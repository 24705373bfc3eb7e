/*
 * Drives ShellShortcuts::handleKey() directly with key codes and modifiers and reads the effects
 * off a fixture: the volume in the settings, the count of saves, the volume events on the bus, the
 * calls that reached the fake back-end, and the router's depth and location. handleKey() returns
 * whether it took the key, so the tests check refusals as well as effects. Each test builds its
 * own Shell, so no fixture state carries over between them.
 */
#include "app/router/app_router.h"
#include "app/shortcuts/shell_shortcuts.h"
#include "base/app_events.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"
#include "settings/player_settings.h"
#include "support/fake_player_backend.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using namespace velorin;

namespace {

// The shortcuts over a player with one fake local back-end (or none), a router and a window
// holding a text field and a plain focusable item.
struct Shell {
    // With withPlayer false no back-end is added and setReady() is not called, which is the state
    // before the players exist. The router can take bus here because bus is declared, and so
    // built, ahead of it.
    explicit Shell(bool withPlayer = true) : router(false, bus)
    {
        controller = &installPlayQueueController(player);
        if (withPlayer) {
            auto owned = std::make_unique<test::FakeBackend>(*controller, settings);
            // Taken before the move below, which leaves owned empty; the tests read the recorded
            // calls through this pointer.
            backend = owned.get();
            player.addPlayer(PlayerType::local, std::move(owned));
            player.setReady();
        }
        ShellShortcuts::Hooks hooks;
        // Returned by reference, so a volume step lands in the playerSettings that the tests set
        // and read.
        hooks.playerSettings = [this]() -> PlayerSettings& { return playerSettings; };
        hooks.savePlayerSettings = [this] { ++saves; };
        // Looks tv up at call time, so a test can switch it on after construction.
        hooks.tvMode = [this] { return tv; };
        shortcuts = std::make_unique<ShellShortcuts>(player, router, bus, hooks);
        volumeEvents = bus.on<VolumeChangedEvent>(&context, [this](const VolumeChangedEvent&) { ++volumeChanges; });

        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Controls\n"
                          "Item { anchors.fill: parent\n"
                          "  TextField { objectName: \"search\"; width: 200 }\n"
                          "  Item { objectName: \"plain\"; y: 60; width: 10; height: 10; activeFocusOnTab: true } }",
                          QUrl());
        content = qobject_cast<QQuickItem*>(component.create());
        Q_ASSERT(content);
        content->setParentItem(window.contentItem());
        window.resize(400, 200);
        window.show();
        window.requestActivate();
        shortcuts->setWindow(&window);
    }
    // The item's tie to the window is a visual parent, which does not own it, so it is deleted by
    // hand, while the engine and window members still exist.
    ~Shell() { delete content; }

    void focus(const char* name)
    {
        content->findChild<QQuickItem*>(QString::fromLatin1(name))->forceActiveFocus();
    }

    // Members are destroyed in reverse order, so the shortcuts go before the router, player and
    // bus they were built on.
    EventBus bus;
    PlayerService player;
    PlayQueueController* controller = nullptr;
    test::QueueSettings settings;
    test::FakeBackend* backend = nullptr;
    AppRouter router;
    PlayerSettings playerSettings;
    int saves = 0;
    int volumeChanges = 0;
    bool tv = false;
    std::unique_ptr<ShellShortcuts> shortcuts;
    QObject context;
    Subscription volumeEvents;
    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem* content = nullptr;
};

} // namespace

class TestShellShortcuts : public QObject {
    Q_OBJECT

private slots:
    void volumeSteps_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("expected");
        QTest::newRow("up to the top") << 0.95 << int(Qt::Key_Up) << 1.0;
        QTest::newRow("up at the top") << 1.0 << int(Qt::Key_Up) << 1.0;
        QTest::newRow("up a step") << 0.7 << int(Qt::Key_Up) << 0.8;
        // 0.05 less a step of 0.1 would be -0.05; the volume stops at 0.
        QTest::newRow("down to the bottom") << 0.05 << int(Qt::Key_Down) << 0.0;
        QTest::newRow("down a step") << 0.5 << int(Qt::Key_Down) << 0.4;
    }

    void volumeSteps()
    {
        QFETCH(double, start);
        QFETCH(int, key);
        QFETCH(double, expected);
        Shell shell;
        shell.playerSettings.volume = start;
        QVERIFY(shell.shortcuts->handleKey(key, Qt::ControlModifier));
        QCOMPARE(shell.playerSettings.volume, expected);
        // One save and one event are expected in every row, even for 1.0 stepped up, where the
        // volume stays the same.
        QCOMPARE(shell.saves, 1);
        shell.bus.drain();
        QCOMPARE(shell.volumeChanges, 1);
    }

    void aTextFieldKeepsItsKeys()
    {
        Shell shell;
        QVERIFY(QTest::qWaitForWindowActive(&shell.window));
        shell.focus("search");
        QTRY_VERIFY(isTextInputItem(shell.window.activeFocusItem()));
        shell.playerSettings.volume = 0.5;
        QVERIFY(!shell.shortcuts->handleKey(Qt::Key_Space, Qt::NoModifier));
        QVERIFY(!shell.shortcuts->handleKey(Qt::Key_Up, Qt::ControlModifier));
        // Gives a wrongly sent toggle time to arrive before the calls are checked; the wanted
        // toggle further down is waited for too.
        QTest::qWait(20);
        QVERIFY(shell.backend->calls.isEmpty());
        QCOMPARE(shell.playerSettings.volume, 0.5);

        shell.focus("plain");
        QTRY_VERIFY(!isTextInputItem(shell.window.activeFocusItem()));
        QVERIFY(shell.shortcuts->handleKey(Qt::Key_Space, Qt::NoModifier));
        QTRY_COMPARE(shell.backend->calls, QStringList{QStringLiteral("toggle")});
    }

    void spaceBeforeThePlayersDoesNothing()
    {
        Shell shell(false);
        QVERIFY(!shell.shortcuts->handleKey(Qt::Key_Space, Qt::NoModifier));
    }

    void navigationKeys()
    {
        Shell shell;
        // Alt+Left on the first page stays there
        shell.shortcuts->handleKey(Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(shell.router.depth(), 1);
        QVERIFY(shell.shortcuts->handleKey(Qt::Key_Search, Qt::NoModifier));
        QCOMPARE(shell.router.currentLocation(), QStringLiteral("/search"));
        // the Search key works only on "/"
        QVERIFY(!shell.shortcuts->handleKey(Qt::Key_Search, Qt::NoModifier));
        // The refused second press pushed nothing: the stack is still the first page and /search.
        QCOMPARE(shell.router.depth(), 2);
        shell.shortcuts->handleKey(Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(shell.router.depth(), 1);
        // Alt+Space and the view it opens: the program's own shortcuts (the composition test)
    }

    void tvModeLeavesTheKeysAlone()
    {
        Shell shell;
        shell.tv = true;
        shell.playerSettings.volume = 0.5;
        // No text field has been given focus here, so it is tv mode that makes handleKey() refuse
        // these keys.
        QVERIFY(!shell.shortcuts->handleKey(Qt::Key_Up, Qt::ControlModifier));
        QVERIFY(!shell.shortcuts->handleKey(Qt::Key_Space, Qt::NoModifier));
        QCOMPARE(shell.playerSettings.volume, 0.5);
    }
};

QTEST_MAIN(TestShellShortcuts)
#include "tst_shell_shortcuts.moc"
