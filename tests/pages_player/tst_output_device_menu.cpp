// The player bar's output menu: hidden until a renderer is known, then listing this computer
// first (checked) and the renderers after it.

#include "model/app_localizations.h"
#include "pages/player_bar/output_device_menu.h"
#include "pages/player_bar/player_bar_state.h"
#include "player/mpv/local_player.h"
#include "player/player_fakes.h"
#include "player/player_service.h"

#include "support/qml_test_view.h"

#include <QtTest>

using namespace velorin;
using velorin::test::QmlTestView;

namespace {

// The renderer that "appears" in the test; its name is the text its menu row must show.
const OutputDevice kRenderer{PlayerType::dlna, ConnectingState::disconnected, QStringLiteral("uuid:r1"),
                             QStringLiteral("Living Room Speaker")};

// The player bar in a QML view, over a service with fake players. Member order is also a lifetime
// rule: the service uses the clock and timers declared above it, and the view comes last so that
// it is destroyed before the state objects its QML properties point to.
struct Bar {
    ManualClock clock;
    test::ManualTimers timers;
    std::shared_ptr<test::FakeSettings> settings = std::make_shared<test::FakeSettings>();
    PlayerService service{clock, timers.factory()};
    test::FakeQueueControl* queue = nullptr;
    test::OutputFakeBackend* dlna = nullptr;
    std::unique_ptr<PlayerBarState> state;
    std::unique_ptr<OutputDeviceMenuState> outputs;
    QmlTestView view{{1000, 400}};

    Bar()
    {
        // The tests compare English labels, so the language is fixed before any text is made.
        setAppLocale(QLocale(QLocale::English));
        auto controller = std::make_unique<test::FakeQueueControl>();
        queue = controller.get();
        service.setQueueController(std::move(controller));
        service.setSettings(settings);
        // The local player reports this computer as its one device, while the DLNA player below
        // starts with none. That is the state in which the button stays hidden.
        service.addPlayer(PlayerType::local,
                          std::make_unique<test::OutputFakeBackend>(*queue, *settings, QList<OutputDevice>{localOutputDevice()}));
        auto d = std::make_unique<test::OutputFakeBackend>(*queue, *settings);
        // The raw pointer is taken before the service gets ownership; rendererFound needs it to
        // change the device list later.
        dlna = d.get();
        service.addPlayer(PlayerType::dlna, std::move(d));
        service.setReady();
        // Built only once both players are registered and the service is ready.
        state = std::make_unique<PlayerBarState>(service, appEventBus());
        outputs = std::make_unique<OutputDeviceMenuState>(service, nullptr);
    }
    bool load()
    {
        // The two state objects enter as root properties, and the bar binds to them by name. The
        // bar sits low in the 400 px high view, which leaves room above it for the opened menu.
        return view.load(QStringLiteral("Item {\nproperty QtObject barState\nproperty QtObject outputState\n"
                                        "PlayerBar { width: 1000; height: 64; y: 330; player: barState; outputs: outputState }\n}"),
                         {{"barState", QVariant::fromValue(state.get())}, {"outputState", QVariant::fromValue(outputs.get())}});
    }
    // The event carries an empty list, so the menu state has to collect the devices from the
    // players. The list is therefore replaced before the event is sent.
    void rendererFound(QList<OutputDevice> devices)
    {
        dlna->devices = std::move(devices);
        dlna->emitEvent(PlayerEvent::ofPlayableDevices({}));
    }
};

} // namespace

class TestOutputDeviceMenu : public QObject {
    Q_OBJECT

private slots:
    void theMenuAppearsWithARendererAndListsThisComputerFirst()
    {
        Bar bar;
        QVERIFY(bar.load());
        QQuickItem* button = bar.view.get(QStringLiteral("outputDeviceButton"));
        QVERIFY(!button->isVisible());
        // This computer is listed from the start; a single entry is just not enough to show the
        // button.
        QCOMPARE(bar.outputs->devices().size(), 1);

        bar.rendererFound({kRenderer});
        QTRY_VERIFY(button->isVisible());
        bar.view.click(button);
        QQuickItem* first = nullptr;
        // The menu's rows exist only some time after the click, so the lookup is repeated until
        // the first one is found and visible.
        QTRY_VERIFY((first = bar.view.find(QStringLiteral("outputDevice_0"), true)) != nullptr);
        QQuickItem* second = bar.view.get(QStringLiteral("outputDevice_1"));
        const QStringList firstTexts = QmlTestView::visibleTexts(first);
        QVERIFY2(firstTexts.contains(QStringLiteral("Current Device")), qPrintable(firstTexts.join('|')));
        const QStringList secondTexts = QmlTestView::visibleTexts(second);
        QVERIFY2(secondTexts.contains(QStringLiteral("Living Room Speaker")), qPrintable(secondTexts.join('|')));
        // a renderer cannot be chosen, and the row says so
        QVERIFY2(secondTexts.contains(QStringLiteral("DLNA renderer · playback stays on this computer")), qPrintable(secondTexts.join('|')));
        QVERIFY(!second->isEnabled());
        // Clicks the disabled row all the same, so that the next check shows that the player type
        // stays local.
        bar.view.click(second);
        QCOMPARE(bar.service.currentPlayerType(), PlayerType::local);
        QCOMPARE(bar.view.get(QStringLiteral("outputDeviceTitle"))->property("text").toString(), QStringLiteral("Output Device"));
        // Playback stays here: only this computer carries the check.
        QCOMPARE(bar.outputs->devices()[0].toMap().value("current").toBool(), true);
        QCOMPARE(bar.outputs->devices()[1].toMap().value("current").toBool(), false);

        // A renderer that leaves takes the menu's button with it.
        bar.rendererFound({});
        // Back to one device, the button hides again; the binding may need a turn of the event
        // loop, hence the retry.
        QTRY_VERIFY(!button->isVisible());
    }
};

QTEST_MAIN(TestOutputDeviceMenu)
#include "tst_output_device_menu.moc"
