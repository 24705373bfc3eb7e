#include "page_shots.h"
#include "setup_page_fixture.h"
#include "sign_in_steps.h"

#include "app/startup/server_session_watcher.h"
#include "base/app_events.h"
#include "base/network_state.h"
#include "base/task.h"
#include "fakes/audio_station/fake_dsm.h"
#include "components/icons/app_icons.h"
#include "fakes/jellyfin/media_browser_fake.h"
#include "fakes/plex/plex_account_fake.h"
#include "fakes/plex/plex_media_server_fake.h"
#include "server/plex/plex_account_endpoint.h"
#include "server/plex/plex_service.h"
#include "fakes/navidrome/fake_navidrome_server.h"
#include "fakes/subsonic/fake_subsonic_server.h"
#include "fakes/tls/tls_fake_server.h"
#include "server/http/certificate_trust.h"
#include "model/app_localizations.h"
#include "pages/server_setup/sign_in_page_controller.h"
#include "pages/server_setup/tv_mode_switch.h"
#include "app/flags/app_flags.h"
#include "components/toast/toast_center.h"
#include "settings/global_settings.h"
#include "settings/preference_store.h"
#include "server/config/server_config_list.h"
#include "server/config/server_credentials.h"
#include "server/sync/connection_check.h"
#include "server/sync/library_sync.h"
#include "server/sync/library_sync_service.h"
#include "server_sync/generated_library.h"
#include "support/fake_http_server.h"
#include "support/keyboard_user.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/tv_remote.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

const QString kUser = QStringLiteral("ann");

// The moment a signal came, on a test's clock (QML controls' signals take no functor).
class SignalTime : public QObject {
    Q_OBJECT
public:
    SignalTime(const QElapsedTimer& clock, QObject* sender, const char* signal) : m_clock(clock)
    {
        connect(sender, signal, this, SLOT(mark()));
    }
    qint64 at = -1;

public slots:
    void mark() { at = m_clock.elapsed(); }

private:
    const QElapsedTimer& m_clock;
};

// The WCAG contrast ratio of two opaque colours, 1 (none) to 21.
double contrast(const QColor& a, const QColor& b)
{
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
const QString kPassword = QStringLiteral("Sup3r-secret");

// What the window system sends while a key is held: a key-up and a key-down, both repeats.
void sendRepeat(QWindow& window, Qt::Key key)
{
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(&window, &up);
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(&window, &down);
}

// The fake of a kind the form signs in to by its address, knowing kUser with kPassword.
struct AddressKindFake {
    std::unique_ptr<FakeSubsonicServer> subsonic;
    std::unique_ptr<FakeNavidromeServer> navidrome;
    std::unique_ptr<MediaBrowserFake> mediaBrowser;
    QString url;

    AddressKindFake(const QString& kind, const QString& clientVersion)
    {
        if (kind == QLatin1String("Subsonic")) {
            subsonic = std::make_unique<FakeSubsonicServer>(kUser, kPassword, QStringLiteral("Velorin"));
            url = subsonic->baseUrl();
        } else if (kind == QLatin1String("Navidrome")) {
            navidrome = std::make_unique<FakeNavidromeServer>(kUser, kPassword);
            url = navidrome->baseUrl();
        } else {
            mediaBrowser = std::make_unique<MediaBrowserFake>(kind == QLatin1String("Emby"));
            mediaBrowser->password = kPassword;
            mediaBrowser->identity.version = clientVersion;
            url = mediaBrowser->baseUrl();
        }
    }
    // What the fakes that check their requests found wrong.
    QStringList problems() const
    {
        return mediaBrowser ? mediaBrowser->problems() : subsonic ? subsonic->problems() : QStringList();
    }
};

} // namespace

class TestSignInPage : public QObject {
    Q_OBJECT

private slots:
    void firstRunHasNoCancelAndAddingAnotherHasIt()
    {
        SetupPageFixture f;
        QVERIFY(f.loadShell());
        QVERIFY(f.setupShown());
        QVERIFY(f.view.find(QStringLiteral("signInPage"), true));
        QVERIFY(!f.view.get(QStringLiteral("signInCancel"))->isVisible());
        QCOMPARE(f.textOf(QStringLiteral("serverKindName")), QStringLiteral("Music Service"));

        // "Add" on the library pages: the page shows "Cancel", and the form's button reads "Add".
        f.shell->models().serverSetup().openForAnotherServer();
        f.settle();
        QVERIFY(waitUntil([&] { return f.view.get(QStringLiteral("signInCancel"))->isVisible(); }));
        QVERIFY(openForm(f, QStringLiteral("Navidrome")));
        QCOMPARE(f.textOf(QStringLiteral("loginButton")), QStringLiteral("Add"));
        QCOMPARE(f.textOf(QStringLiteral("serverKindName")), QStringLiteral("Navidrome"));
        f.click(QStringLiteral("signInCancel"));
        QVERIFY(!f.setupShown());
        QVERIFY(!f.shell->models().serverSetup().cancellable());
        QVERIFY(f.config->servers().empty());
    }

    // "Add by QR Code" opens the receiver page and takes the sign-in page away, so it is seen.
    void addByQrCodeShowsTheReceiver()
    {
        SetupPageFixture f;
        QVERIFY(f.loadShell());
        f.click(QStringLiteral("addByQrCode"));
        QCOMPARE(f.router.currentLocation(), QStringLiteral("/qrcode/services"));
        QVERIFY(!f.setupShown());
    }

    // A confirm key held on the kind list: over a second switches the layout, a short press
    // chooses the focused entry, and with no entry focused the short press explains the switch.
    void confirmKeyHeldSwitchesTheLayout_data()
    {
        QTest::addColumn<bool>("tvDevice");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("heldMs");
        QTest::addColumn<bool>("onEntry");
        QTest::addColumn<bool>("switched");
        QTest::addColumn<int>("page");         // the page shown afterwards
        QTest::addColumn<QString>("plain");    // the plain toast, empty: none
        QTest::newRow("select held 1.1 s on an entry") << false << int(Qt::Key_Select) << 1100 << true << true << 0 << "";
        QTest::newRow("enter held 1.1 s off the entries") << false << int(Qt::Key_Return) << 1100 << false << true << 0 << "";
        QTest::newRow("select held 0.9 s off the entries")
            << false << int(Qt::Key_Select) << 900 << false << false << 0 << "Long press the confirm key to switch TV Mode";
        QTest::newRow("arrow off the entries")
            << false << int(Qt::Key_Down) << 0 << false << false << 0 << "Long press the confirm key to switch TV Mode";
        QTest::newRow("short enter on an entry chooses it and explains the switch")
            << false << int(Qt::Key_Return) << 100 << true << false << 1 << "Long press the confirm key to switch TV Mode";
        QTest::newRow("held enter on a TV device chooses at once") << true << int(Qt::Key_Return) << 1100 << true << false << 1 << "";
    }
    void confirmKeyHeldSwitchesTheLayout()
    {
        QFETCH(bool, tvDevice);
        QFETCH(int, key);
        QFETCH(int, heldMs);
        QFETCH(bool, onEntry);
        QFETCH(bool, switched);
        QFETCH(int, page);
        QFETCH(QString, plain);
        SetupPageFixture f;
        auto restore = qScopeGuard([] { AppFlags::instance().setTvMode(false); });
        QVERIFY(f.loadShell());
        QQuickItem* list = f.view.get(QStringLiteral("serverKindList"));
        auto* tvSwitch = list->property("tvSwitch").value<TvModeSwitch*>();
        QVERIFY(tvSwitch);
        // the TV-device check of the desktop answers after the first frame
        QVERIFY(waitUntil([&] { return !tvSwitch->isTvDevice(); }));
        tvSwitch->onTvDetectionResult(tvDevice);
        qint64 now = 5'000'000;
        tvSwitch->setClock([&now] { return now; });
        QQuickItem* first = f.view.get(QStringLiteral("kindEntry_Subsonic"));
        if (onEntry) {
            first->forceActiveFocus();
        } else {
            first->setFocus(false);
            list->forceActiveFocus();
        }
        QVERIFY(waitUntil([&] { return onEntry ? first->hasActiveFocus() : list->hasActiveFocus(); }));
        QSignalSpy notifications(ToastCenter::instance().notifications(), &QAbstractItemModel::rowsInserted);
        // only toasts shown from here: the hiding of an earlier row's toast also signals a change
        QStringList plainShown;
        QMetaObject::Connection watch = connect(&ToastCenter::instance(), &ToastCenter::plainToastChanged, this, [&] {
            if (ToastCenter::instance().plainToastShown())
                plainShown << ToastCenter::instance().plainToastMessage();
        });
        auto unwatch = qScopeGuard([&] { disconnect(watch); });

        QTest::keyPress(&f.view.view(), Qt::Key(key));
        now += heldMs * 1000;
        QTest::keyRelease(&f.view.view(), Qt::Key(key));
        f.settle();

        QCOMPARE(AppFlags::instance().tvMode(), switched);
        QCOMPARE(GlobalSettings::instance().personalization.tvMode, switched);
        QCOMPARE(f.router.tvMode(), switched);
        QCOMPARE(pageController(f)->page(), page);
        QCOMPARE(plainShown.isEmpty() ? QString() : plainShown.constLast(), plain);
        if (switched) {
            QCOMPARE(lastNotification(), QStringLiteral("TV Mode enabled"));
            const auto stored = PreferenceStore::instance().text(QStringLiteral("personalization"));
            QVERIFY(stored);
            QCOMPARE(QJsonDocument::fromJson(stored->toUtf8()).object().value(QStringLiteral("tvMode")).toBool(), true);
        } else {
            QVERIFY(notifications.isEmpty());
        }
        QVERIFY(!tvSwitch->pressPending());
    }

    // Opened, the page is the keyboard's at once: the first kind holds the focus and shows it,
    // so a long press of Enter switches the layout with no click before it.
    void theKindListTakesTheKeysWhenThePageOpens()
    {
        SetupPageFixture f;
        auto restore = qScopeGuard([] { AppFlags::instance().setTvMode(false); });
        QVERIFY(f.loadShell());
        QQuickItem* first = f.view.get(QStringLiteral("kindEntry_Subsonic"));
        QVERIFY(waitUntil([&] { return first->hasActiveFocus(); }));
        QVERIFY(first->property("focusMark").toBool());
        auto* tvSwitch = f.view.get(QStringLiteral("serverKindList"))->property("tvSwitch").value<TvModeSwitch*>();
        QVERIFY(waitUntil([&] { return !tvSwitch->isTvDevice(); }));
        qint64 now = 0;
        tvSwitch->setClock([&now] { return now; });
        QTest::keyPress(&f.view.view(), Qt::Key_Return);
        now += 1'200'000;
        QTest::keyRelease(&f.view.view(), Qt::Key_Return);
        f.settle();
        QVERIFY(AppFlags::instance().tvMode());
        QCOMPARE(lastNotification(), QStringLiteral("TV Mode enabled"));
        QCOMPARE(pageController(f)->page(), 0);
        // under the sign-in page "/" is built again: signed in, the user finds the TV shell
        QVERIFY2(waitUntil([&] { return f.router.depth() == 1 && f.router.top().page == QLatin1String("TvShell"); }),
                 qPrintable(f.router.top().page));
    }

    // The switch held on the page that adds a second server: the window shows the TV layout's
    // own first page, the shell with its tab bar, and nothing of the page it was made on; on
    // its Settings tab the rows stop at the tab bar instead of passing under it.
    void theSwitchOnTheAddServerPageShowsTheNewLayout()
    {
        SetupPageFixture f;
        auto restore = qScopeGuard([] { AppFlags::instance().setTvMode(false); });
        auto credentials = std::make_shared<ServerCredentials>();
        credentials->username = kUser;
        addServer(*f.config, ServerConfig::create(MusicServerType::subsonic, {HostInfo{QStringLiteral("http://127.0.0.1:9/"), true}},
                                                  {credentials}),
                  true);
        QVERIFY(f.loadShell());
        f.shell->models().serverSetup().openForAnotherServer();
        f.settle();
        QVERIFY(waitUntil([&] { return f.view.find(QStringLiteral("serverKindList"), true); }));
        auto* tvSwitch = f.view.get(QStringLiteral("serverKindList"))->property("tvSwitch").value<TvModeSwitch*>();
        QVERIFY(waitUntil([&] { return !tvSwitch->isTvDevice(); }));
        qint64 now = 0;
        tvSwitch->setClock([&now] { return now; });
        f.view.get(QStringLiteral("kindEntry_Subsonic"))->forceActiveFocus();
        QTest::keyPress(&f.view.view(), Qt::Key_Return);
        now += 1'200'000;
        QTest::keyRelease(&f.view.view(), Qt::Key_Return);
        f.settle();
        QVERIFY(AppFlags::instance().tvMode());

        QVERIFY2(waitUntil([&] { return f.view.find(QStringLiteral("tvTabBar"), true) && !f.setupShown(); }),
                 "the add-server page stayed over the new layout");
        QCOMPARE(f.router.top().page, QStringLiteral("TvShell"));
        QVERIFY(!f.view.find(QStringLiteral("serverKindList"), true));
        QVERIFY(!f.view.find(QStringLiteral("serverChooserLayer"), true));
        // the remote's keys are on the first tile, as at a TV start: it shows the focus, the
        // arrows move from it and select opens it
        TvRemote remote(f.view);
        QVERIFY2(remote.waitFocus(QStringLiteral("tvHomeTile_0"), 10000), qPrintable(remote.failure(QStringLiteral("no tile has the focus"))));
        QVERIFY(f.view.get(QStringLiteral("tvHomeTile_0"))->property("focused").toBool());
        remote.press(Qt::Key_Right);
        QCOMPARE(remote.focused(), QStringLiteral("tvHomeTile_1"));
        remote.press(Qt::Key_Left);
        QCOMPARE(remote.focused(), QStringLiteral("tvHomeTile_0"));
        remote.press(Qt::Key_Return);
        QVERIFY2(TvRemote::waitPage(QStringLiteral("TvSongListPage")), qPrintable(remote.failure(QStringLiteral("select opened nothing"))));

        QQuickItem* shell = f.view.get(QStringLiteral("tvShell"));
        shell->property("controller").value<QObject*>()->setProperty("currentIndex", 4);
        QQuickItem* rows = nullptr;
        QVERIFY(waitUntil([&] {
            for (QQuickItem* list : f.view.findAll(QStringLiteral("settingsList"), true))
                if (WindowDriver::inSight(list))
                    rows = list;
            return rows != nullptr;
        }));
        const QRectF bar = WindowDriver::sceneRect(f.view.get(QStringLiteral("tvTabBar")));
        QVERIFY2(WindowDriver::sceneRect(rows).top() >= bar.bottom(),
                 qPrintable(QStringLiteral("rows from %1, the tab bar to %2").arg(WindowDriver::sceneRect(rows).top()).arg(bar.bottom())));
    }

    // A remote walks the kind list with the arrows and chooses with a short confirm press.
    void arrowsWalkTheKindList()
    {
        SetupPageFixture f;
        QVERIFY(f.loadShell());
        auto* tvSwitch = f.view.get(QStringLiteral("serverKindList"))->property("tvSwitch").value<TvModeSwitch*>();
        QVERIFY(waitUntil([&] { return !tvSwitch->isTvDevice(); }));
        QQuickItem* first = f.view.get(QStringLiteral("kindEntry_Subsonic"));
        first->forceActiveFocus();
        f.view.pressKey(Qt::Key_Up);
        QVERIFY(first->hasActiveFocus());
        for (int i = 0; i < 8; ++i)
            f.view.pressKey(Qt::Key_Down);
        QVERIFY(f.view.get(QStringLiteral("addByQrCode"))->hasActiveFocus());
        f.view.pressKey(Qt::Key_Up);
        f.view.pressKey(Qt::Key_Up);
        QVERIFY(f.view.get(QStringLiteral("kindEntry_Audio Station"))->hasActiveFocus());
        f.view.pressKey(Qt::Key_Return);
        f.settle();
        QCOMPARE(pageController(f)->kindName(), QStringLiteral("Audio Station"));
    }

    // Held again from the TV layout it goes back, in the text set in force.
    void theSwitchGoesBackInChinese()
    {
        SetupPageFixture f("zh");
        auto restore = qScopeGuard([] { AppFlags::instance().setTvMode(false); });
        QVERIFY(f.loadShell());
        auto* tvSwitch = f.view.get(QStringLiteral("serverKindList"))->property("tvSwitch").value<TvModeSwitch*>();
        QVERIFY(waitUntil([&] { return !tvSwitch->isTvDevice(); }));
        qint64 now = 0;
        tvSwitch->setClock([&now] { return now; });
        f.view.get(QStringLiteral("kindEntry_Subsonic"))->forceActiveFocus();
        for (const char* expected : {"TV 模式 已启用", "普通模式 已启用"}) {
            QTest::keyPress(&f.view.view(), Qt::Key_Select);
            // the window system repeats a held key as key-up and key-down pairs
            now += 500'000;
            sendRepeat(f.view.view(), Qt::Key_Select);
            now += 600'000;
            QTest::keyRelease(&f.view.view(), Qt::Key_Select);
            f.settle();
            QCOMPARE(lastNotification(), QString::fromUtf8(expected));
        }
        QVERIFY(!AppFlags::instance().tvMode());
        QCOMPARE(pageController(f)->page(), 0);
    }

    // Pictures of the sign-in page for a person to look at, in both themes and languages; only
    // when VELORIN_PAGE_SHOTS names a folder.
    void renderSignInPages_data()
    {
        PageShots::addRows();
    }
    void renderSignInPages()
    {
        if (PageShots::folder().isEmpty())
            QSKIP("VELORIN_PAGE_SHOTS not set");
        SetupPageFixture f(PageShots::rowLocale().constData(), {1000, 600});
        const PageShots shots;
        auto shoot = [&](const char* name) {
            f.settle();
            QTest::qWait(400);
            return f.view.savePng(shots.path(QString::fromLatin1(name)));
        };
        QVERIFY(f.loadShell());
        QVERIFY(shoot("sign_in_kinds"));
        f.shell->models().serverSetup().openForAnotherServer();
        QVERIFY(shoot("sign_in_kinds_cancel"));
        QVERIFY(openForm(f, QStringLiteral("Subsonic")));
        f.click(QStringLiteral("loginButton"));
        QVERIFY(shoot("sign_in_form_errors"));
        typeForm(f, QStringLiteral("hostFieldInput"), QStringLiteral("127.0.0.1:1"), kUser, kPassword);
        QVERIFY(shoot("sign_in_form"));
        f.click(QStringLiteral("loginButton"));
        QVERIFY(waitForState(f, QStringLiteral("selectHost")));
        QVERIFY(shoot("sign_in_login_url"));
        f.click(QStringLiteral("loginUrl_0"));
        f.click(QStringLiteral("loginUrlLogin"));
        QVERIFY(waitForState(f, QStringLiteral("fail")));
        QVERIFY(shoot("sign_in_failed"));
        f.click(QStringLiteral("resultButton"));
        QVERIFY(waitForState(f, QStringLiteral("idle")));
        f.click(QStringLiteral("reselectButton"));
        QVERIFY(waitUntil([&] { return pageController(f)->page() == 0; }));
        QTest::qWait(400);
        QVERIFY(openForm(f, QStringLiteral("Audio Station")));
        QVERIFY(shoot("sign_in_form_audio_station"));
    }

    // What is typed, and the hint before it, can be read in both themes.
    void formFieldsAreReadable_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void formFieldsAreReadable()
    {
        QFETCH(bool, dark);
        const ThemeScope theme(dark);
        SetupPageFixture f;
        QVERIFY(f.loadShell());
        QVERIFY(openForm(f, QStringLiteral("Subsonic")));
        for (const char* name : {"hostFieldInput", "usernameFieldInput", "passwordFieldInput"}) {
            QQuickItem* field = f.view.get(QString::fromLatin1(name));
            QVERIFY(field);
            auto* background = field->property("background").value<QQuickItem*>();
            QVERIFY(background);
            const QColor fill = background->property("color").value<QColor>();
            const double text = contrast(field->property("color").value<QColor>(), fill);
            const double hint = contrast(field->property("placeholderTextColor").value<QColor>(), fill);
            QVERIFY2(text >= 4.5, qPrintable(QStringLiteral("%1: text contrast %2").arg(name).arg(text)));
            QVERIFY2(hint >= 3.0, qPrintable(QStringLiteral("%1: hint contrast %2").arg(name).arg(hint)));
        }
    }

    void formChecksShowUnderTheFields()
    {
        SetupPageFixture f;
        QVERIFY(f.loadShell());
        QVERIFY(openForm(f, QStringLiteral("Subsonic")));
        LogCapture logs;
        f.click(QStringLiteral("loginButton"));
        QCOMPARE(f.textOf(QStringLiteral("hostFieldError")), QStringLiteral("Host address cannot be empty"));
        QCOMPARE(f.textOf(QStringLiteral("usernameFieldError")), QStringLiteral("Username cannot be empty"));
        QCOMPARE(f.textOf(QStringLiteral("passwordFieldError")), QStringLiteral("Password cannot be empty"));
        QVERIFY(logs.contains(QStringLiteral("点击登录按钮")));
        QVERIFY(logs.contains(QStringLiteral("表单验证失败")));
        QCOMPARE(pageController(f)->loginState(), QStringLiteral("idle"));
    }

    // Left in a text field moves the caret; with the focus on a button it goes back to the kinds.
    void leftArrowLeavesTheFormOnlyOutsideTextFields()
    {
        SetupPageFixture f;
        QVERIFY(f.loadShell());
        QVERIFY(openForm(f, QStringLiteral("Subsonic")));
        f.typeInto(QStringLiteral("hostFieldInput"), QStringLiteral("nas.lan"));
        QQuickItem* host = f.view.get(QStringLiteral("hostFieldInput"));
        const int end = host->property("cursorPosition").toInt();
        f.view.pressKey(Qt::Key_Left);
        f.settle();
        QCOMPARE(host->property("cursorPosition").toInt(), end - 1);
        QCOMPARE(pageController(f)->page(), 1);
        // At the start of the text the key is not the field's: the form still stays.
        f.view.pressKey(Qt::Key_Home);
        f.view.pressKey(Qt::Key_Left);
        f.settle();
        QCOMPARE(pageController(f)->page(), 1);

        f.view.get(QStringLiteral("loginButton"))->forceActiveFocus();
        f.view.pressKey(Qt::Key_Left);
        f.settle();
        QCOMPARE(pageController(f)->page(), 0);
    }

    // Clicked and typed through the window: the server is stored as current and its library is copied.
    void subsonicSignInStoresTheServerAndStartsItsSync()
    {
        SetupPageFixture f;
        FakeSubsonicServer server(kUser, kPassword, QStringLiteral("Velorin"));
        auto library = std::make_shared<GeneratedLibrary>();
        library->songs = 30;
        library->artists = 3;
        serveGeneratedLibrary(server, library);
        SessionHooks hooks;
        hooks.checkServerConnection = [](bool force) {
            spawn(checkServerConnection(NetworkState::instance(), force), QStringLiteral("连接检查"));
        };
        hooks.startLibrarySync = [] { spawn(syncLibrary(librarySyncService()), QStringLiteral("同步音乐库")); };
        hooks.initPlayers = []() -> QCoro::Task<> { co_return; };
        ServerSessionWatcher watcher(hooks);
        QList<bool> serverChanges;
        auto changes = appEventBus().on<ServerChangedEvent>(&watcher, [&](const ServerChangedEvent& e) {
            serverChanges << e.hasCurrentServer;
        });
        LogCapture logs;

        QVERIFY(f.loadShell());
        QVERIFY(openForm(f, QStringLiteral("Subsonic")));
        typeForm(f, QStringLiteral("hostFieldInput"), server.baseUrl(), kUser, kPassword);
        // The password field shows only bullets.
        QQuickItem* password = f.view.get(QStringLiteral("passwordFieldInput"));
        QCOMPARE(password->property("text").toString(), kPassword);
        QCOMPARE(password->property("displayText").toString(), QString(kPassword.size(), QChar(0x2022)));

        f.click(QStringLiteral("loginButton"));
        QVERIFY(waitForState(f, QStringLiteral("success")));
        QCOMPARE(f.textOf(QStringLiteral("resultTitle")), QStringLiteral("Login Success"));
        QCOMPARE(f.textOf(QStringLiteral("resultButton")), QStringLiteral("Enter Home Page"));
        f.click(QStringLiteral("resultButton"));
        QVERIFY(waitUntil([&] { return !f.setupShown(); }));
        QCOMPARE(serverChanges, QList<bool>{true});

        QCOMPARE(int(f.config->servers().size()), 1);
        const auto stored = f.config->servers().front();
        QCOMPARE(f.config->currentServerId, std::optional<QString>(stored->id()));
        QCOMPARE(stored->hosts.first().url, server.baseUrl());
        QVERIFY(waitUntil([&] { return logs.contains(QStringLiteral("服务器数据同步完成")); }, 30000));
        const auto songs = runTask(f.db->rawQuery(QStringLiteral("SELECT count(*) AS n FROM song")));
        QCOMPARE(songs.first().value(QStringLiteral("n")).toInt(), library->songs);
        QVERIFY2(!logs.dump().contains(kPassword), "the password reached the log");
        QFile preferences(QDir(f.folder.support()).filePath(QStringLiteral("preferences.json")));
        QVERIFY(preferences.open(QIODevice::ReadOnly));
        const QByteArray storedText = preferences.readAll();
        QVERIFY(storedText.contains("music_server"));
        QVERIFY2(!storedText.contains(kPassword.toUtf8()), "the password was stored in clear");
    }

    // Each kind's fake, signed in through the form with its full address.
    void everyAddressKindSignsIn_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("Subsonic") << "Subsonic";
        QTest::newRow("Navidrome") << "Navidrome";
        QTest::newRow("Jellyfin") << "Jellyfin";
        QTest::newRow("Emby") << "Emby";
    }
    void everyAddressKindSignsIn()
    {
        QFETCH(QString, kind);
        SetupPageFixture f;
        const AddressKindFake server(kind, f.config->clientVersion);
        QVERIFY(f.loadShell());
        QVERIFY(openForm(f, kind));
        typeForm(f, QStringLiteral("hostFieldInput"), server.url, kUser, kPassword);
        f.click(QStringLiteral("loginButton"));
        QVERIFY2(waitForState(f, QStringLiteral("success")), qPrintable(pageController(f)->resultText()));
        QCOMPARE(int(f.config->servers().size()), 1);
        QCOMPARE(f.config->servers().front()->hosts.first().url, server.url);
        QVERIFY2(server.problems().isEmpty(), qPrintable(server.problems().join('\n')));
    }

    void failuresShowTheirText_data()
    {
        QTest::addColumn<QString>("kind");     // "wrongPassword", "unreachable", "notMusicServer"
        QTest::addColumn<QString>("expected"); // empty: any text
        // in the server's own words
        QTest::newRow("wrong password") << "wrongPassword" << "Wrong username or password";
        QTest::newRow("unreachable host") << "unreachable" << "";
        // what came instead of a reply is said as it came
        QTest::newRow("not a music server") << "notMusicServer"
                                            << "Response parse error: HTTP 200, text/html; charset=utf-8, 38 bytes";
        QTest::newRow("a picture") << "picture" << "Response parse error: HTTP 200, image/png, 4 bytes";
    }
    void failuresShowTheirText()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        SetupPageFixture f;
        FakeSubsonicServer server(kUser, kPassword, QStringLiteral("Velorin"));
        FakeHttpServer web;
        web.setDefaultHandler([kind](const RecordedRequest&) {
            return kind == QLatin1String("picture") ? FakeReply::ok("\x89PNG", "image/png")
                                                    : FakeReply::html("<html><body>router login</body></html>");
        });
        QString host = server.baseUrl();
        if (kind == QLatin1String("wrongPassword"))
            server.fail(QStringLiteral("ping"), 40, QStringLiteral("Wrong username or password"));
        else if (kind == QLatin1String("unreachable"))
            host = QStringLiteral("http://127.0.0.1:1/");
        else
            host = web.baseUrl() + QLatin1Char('/');

        QVERIFY(f.loadShell());
        QVERIFY(openForm(f, QStringLiteral("Subsonic")));
        typeForm(f, QStringLiteral("hostFieldInput"), host, kUser, kPassword);
        f.click(QStringLiteral("loginButton"));
        QVERIFY(waitForState(f, QStringLiteral("fail")));
        QCOMPARE(f.textOf(QStringLiteral("resultTitle")), QStringLiteral("Login Failed"));
        const QString text = f.textOf(QStringLiteral("resultText"));
        if (expected.isEmpty())
            QVERIFY2(!text.isEmpty() && text != QStringLiteral("Please check your network or credentials"), qPrintable(text));
        else
            QCOMPARE(text, expected);
        QVERIFY(f.config->servers().empty());

        // "Relogin" brings the form back with the focus in it.
        f.click(QStringLiteral("resultButton"));
        QVERIFY(waitForState(f, QStringLiteral("idle")));
        QVERIFY(waitUntil([&] { return f.view.get(QStringLiteral("hostFieldInput"))->hasActiveFocus(); }));
    }

    // A server with a certificate of its own making: the window asks, with the fingerprint,
    // before anything is sent; trusted, the sign-in goes on and the pin is stored with the server.
    void selfSignedServerIsTrustedFromTheQuestion()
    {
        SetupPageFixture f;
        QTemporaryDir dir;
        const SelfSignedIdentity identity = makeSelfSignedIdentity(dir.path(), QStringLiteral("home-nas"));
        QVERIFY(!identity.isNull());
        TlsFakeServer server(identity);
        const auto unpin = qScopeGuard([] { certificateTrust().clear(); });
        const QString sha = certificateSha256(identity.certificate);

        QVERIFY(f.loadShell());
        QVERIFY(openForm(f, QStringLiteral("Subsonic")));
        typeForm(f, QStringLiteral("hostFieldInput"), server.baseUrl() + QLatin1Char('/'), kUser, kPassword);
        f.click(QStringLiteral("loginButton"));
        QVERIFY(waitForState(f, QStringLiteral("untrustedCertificate")));
        QVERIFY(f.view.get(QStringLiteral("certificateDialog"))->isVisible());
        QCOMPARE(f.textOf(QStringLiteral("certificateValue_0")), sha);
        QVERIFY(f.textOf(QStringLiteral("certificateText")).contains(QStringLiteral("127.0.0.1:%1").arg(server.port())));
        QVERIFY2(server.requests().isEmpty(), "something was sent before the certificate was trusted");

        // Back: nothing trusted, nothing sent, nothing stored.
        f.click(QStringLiteral("dialogBack"));
        QVERIFY(waitForState(f, QStringLiteral("idle")));
        QVERIFY(server.requests().isEmpty());
        QVERIFY(f.config->servers().empty());

        f.click(QStringLiteral("loginButton"));
        QVERIFY(waitForState(f, QStringLiteral("untrustedCertificate")));
        f.click(QStringLiteral("certificateTrust"));
        QVERIFY(waitForState(f, QStringLiteral("success")));
        QVERIFY(!server.requests().isEmpty());
        QCOMPARE(int(f.config->servers().size()), 1);
        const auto stored = f.config->servers().front();
        const QList<CertificatePin> pins = certificateTrust().pinsOf(stored->id());
        QCOMPARE(pins.size(), 1);
        QCOMPARE(pins.first().sha256, sha);
        QCOMPARE(pins.first().origin, QStringLiteral("https://127.0.0.1:%1").arg(server.port()));
        const QString preferences = QDir(f.folder.support()).filePath(QStringLiteral("preferences.json"));
        QVERIFY(waitUntil([&] {
            QFile file(preferences);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains(sha.toLatin1());
        }));
    }

    // The certificate question in both themes and languages, when VELORIN_PAGE_SHOTS names a folder.
    void renderCertificateQuestion_data() { PageShots::addRows(); }
    void renderCertificateQuestion()
    {
        if (PageShots::folder().isEmpty())
            QSKIP("VELORIN_PAGE_SHOTS not set");
        SetupPageFixture f(PageShots::rowLocale().constData(), {1000, 600});
        const PageShots shots;
        QTemporaryDir dir;
        const SelfSignedIdentity identity = makeSelfSignedIdentity(dir.path(), QStringLiteral("home-nas"));
        QVERIFY(!identity.isNull());
        TlsFakeServer server(identity);
        QVERIFY(f.loadShell());
        QVERIFY(openForm(f, QStringLiteral("Subsonic")));
        typeForm(f, QStringLiteral("hostFieldInput"), server.baseUrl() + QLatin1Char('/'), kUser, kPassword);
        f.click(QStringLiteral("loginButton"));
        QVERIFY(waitForState(f, QStringLiteral("untrustedCertificate")));
        f.settle();
        QTest::qWait(400);
        QVERIFY(f.view.savePng(shots.path(QStringLiteral("sign_in_certificate"))));
    }

    // The address choice from the keys: as it opens (each time) the first address has the ring;
    // Down moves it, and Enter signs in with the address the ring is on.
    void theAddressChoiceIsMadeWithTheKeys_data()
    {
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("scheme");
        QTest::newRow("Enter on the first") << 0 << "http://";
        QTest::newRow("Down, then Enter") << 1 << "https://";
    }
    void theAddressChoiceIsMadeWithTheKeys()
    {
        QFETCH(int, downs);
        QFETCH(QString, scheme);
        SetupPageFixture f;
        FakeSubsonicServer server(kUser, kPassword, QStringLiteral("Velorin"));
        LogCapture logs;
        QVERIFY(f.loadShell());
        const QString bare = fillSubsonicFormWithoutScheme(f, server.http().port(), kUser, kPassword);
        QVERIFY(!bare.isEmpty());
        KeyboardUser keys(f.view);
        QString why;
        for (int round = 0; round < 2; ++round) {
            // Enter from field to field, and in the password field it signs in: the address is asked
            for (int i = 0; i < 3 && pageController(f)->loginState() != QLatin1String("selectHost"); ++i)
                keys.press(Qt::Key_Return);
            QVERIFY(waitForState(f, QStringLiteral("selectHost")));
            QVERIFY2(keys.waitFocusNamed(QStringLiteral("loginUrl_0")), qPrintable(keys.failure(QStringLiteral("round %1").arg(round))));
            QVERIFY2(waitUntil([&] { return keys.focusSeen(&why); }, 3000), qPrintable(why));
            if (round == 0) {
                // the ring walks away, and Escape goes back to the form
                keys.press(Qt::Key_Down);
                QVERIFY(keys.waitFocusNamed(QStringLiteral("loginUrl_1")));
                keys.press(Qt::Key_Escape);
                QVERIFY(waitForState(f, QStringLiteral("idle")));
                QVERIFY2(keys.waitFocus([](QQuickItem* item) { return item->objectName().endsWith(QLatin1String("FieldInput")); }),
                         qPrintable(keys.failure(QStringLiteral("the form took no keys"))));
            }
        }
        for (int i = 0; i < downs; ++i)
            keys.press(Qt::Key_Down);
        const QString ringed = QStringLiteral("loginUrl_%1").arg(downs);
        QVERIFY2(keys.waitFocusNamed(ringed), qPrintable(keys.failure(ringed)));
        QVERIFY2(waitUntil([&] { return keys.focusSeen(&why); }, 3000), qPrintable(why));
        keys.press(Qt::Key_Return);
        QCOMPARE(pageController(f)->property("chosenUrlIndex").toInt(), downs);
        QVERIFY2(waitUntil([&] { return logs.contains(QStringLiteral("组装访问地址：") + scheme + bare + QLatin1Char('/')); }, 20000),
                 qPrintable(logs.dump().right(2000)));
        QVERIFY(waitUntil([&] { return pageController(f)->loginState() != QLatin1String("selectHost"); }, 20000));
    }

    // An address without a scheme gives two candidates; the chosen one is assembled and used.
    void candidateAddressesAreOfferedAndTheChosenOneSignsIn()
    {
        SetupPageFixture f;
        FakeSubsonicServer server(kUser, kPassword, QStringLiteral("Velorin"));
        LogCapture logs;
        QVERIFY(f.loadShell());
        const QString bare = fillSubsonicFormWithoutScheme(f, server.http().port(), kUser, kPassword);
        QVERIFY(!bare.isEmpty());
        f.click(QStringLiteral("loginButton"));
        QVERIFY(waitForState(f, QStringLiteral("selectHost")));
        QCOMPARE(pageController(f)->candidateUrls(),
                 (QStringList{QStringLiteral("http://") + bare, QStringLiteral("https://") + bare}));
        QVERIFY(f.view.find(QStringLiteral("loginUrl_1"), true));
        f.click(QStringLiteral("loginUrl_0"));
        f.click(QStringLiteral("loginUrlLogin"));
        QVERIFY(waitForState(f, QStringLiteral("success")));
        QVERIFY(logs.contains(QStringLiteral("组装访问地址：http://") + bare + QLatin1Char('/')));
    }

    // Audio Station with a one-time code: five digits keep Continue disabled, the sixth enables it.
    void oneTimeCodeNeedsSixDigits()
    {
        SetupPageFixture f;
        FakeDsm dsm;
        dsm.password = kPassword;
        dsm.otpCode = QStringLiteral("123456");
        QVERIFY(f.loadShell());
        QVERIFY(openForm(f, QStringLiteral("Audio Station")));
        typeForm(f, QStringLiteral("addressFieldInput"), dsm.baseUrl(), kUser, kPassword);
        f.click(QStringLiteral("loginButton"));
        QVERIFY(waitForState(f, QStringLiteral("otp")));
        QVERIFY(f.view.find(QStringLiteral("verificationCodeDialog"), true));

        f.typeInto(QStringLiteral("codeField"), QStringLiteral("12a345"));
        QCOMPARE(pageController(f)->otpCode(), QStringLiteral("12345"));
        QVERIFY(!f.view.get(QStringLiteral("codeContinue"))->isEnabled());
        f.view.pressKey(Qt::Key_Return);
        f.settle();
        QCOMPARE(pageController(f)->loginState(), QStringLiteral("otp"));

        f.view.typeText(QStringLiteral("6"));
        f.settle();
        QVERIFY(f.view.get(QStringLiteral("codeContinue"))->isEnabled());
        f.click(QStringLiteral("codeContinue"));
        QVERIFY(waitForState(f, QStringLiteral("success")));
        QVERIFY2(dsm.problems().isEmpty(), qPrintable(dsm.problems().join('\n')));
    }

    // A wrong password is told in the words each kind's server refuses it with.
    void aWrongPasswordIsToldInTheServersWords_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Subsonic") << "Subsonic" << "Wrong username or password";
        QTest::newRow("Navidrome") << "Navidrome" << "Invalid username or password";
        QTest::newRow("Jellyfin") << "Jellyfin" << "Invalid username or password";
        QTest::newRow("Emby") << "Emby" << "Invalid username or password";
        QTest::newRow("Plex") << "Plex" << "User could not be authenticated";
    }
    void aWrongPasswordIsToldInTheServersWords()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        SetupPageFixture f;
        std::unique_ptr<AddressKindFake> server;
        std::unique_ptr<PlexAccountFake> plex;
        auto resetAccountUrl = qScopeGuard([] { setPlexAccountBaseUrl(QString()); });
        QString username = kUser;
        if (kind == QLatin1String("Plex")) {
            registerPlexService();
            plex = std::make_unique<PlexAccountFake>();
            setPlexAccountBaseUrl(plex->baseUrl());
            f.config->clientVersion = QStringLiteral("1.2.0");
            f.config->device = QStringLiteral("书房电脑");
            username = plex->login;
        } else {
            server = std::make_unique<AddressKindFake>(kind, f.config->clientVersion);
        }
        QVERIFY(f.loadShell());
        QVERIFY(openForm(f, kind));
        if (server)
            f.typeInto(QStringLiteral("hostFieldInput"), server->url);
        f.typeInto(QStringLiteral("usernameFieldInput"), username);
        f.typeInto(QStringLiteral("passwordFieldInput"), QStringLiteral("not the password"));
        f.click(QStringLiteral("loginButton"));
        QVERIFY(waitForState(f, QStringLiteral("fail"), 30000));
        QCOMPARE(f.textOf(QStringLiteral("resultTitle")), QStringLiteral("Login Failed"));
        QCOMPARE(f.textOf(QStringLiteral("resultText")), expected);
        QVERIFY(f.config->servers().empty());
        const QStringList problems = server ? server->problems() : plex->problems();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }

    // A Plex account with two servers: one that does not answer keeps the dialog open with the
    // error mark on its row; the one that answers finishes the sign-in.
    void plexServerChoice()
    {
        SetupPageFixture f;
        registerPlexService();
        PlexAccountFake account;
        PlexMediaServerFake media;
        setPlexAccountBaseUrl(account.baseUrl());
        auto resetAccountUrl = qScopeGuard([] { setPlexAccountBaseUrl(QString()); });
        account.resources = {PlexAccountFake::serverResource("Away", 1), PlexAccountFake::serverResource("Home", media.port())};
        media.generateLibrary(10, 2, 2, 1);
        f.config->clientVersion = QStringLiteral("1.2.0");
        f.config->device = QStringLiteral("书房电脑");

        QVERIFY(f.loadShell());
        QVERIFY(openForm(f, QStringLiteral("Plex")));
        QVERIFY(!f.view.get(QStringLiteral("hostFieldInput"))->isVisible());
        f.typeInto(QStringLiteral("usernameFieldInput"), account.login);
        f.typeInto(QStringLiteral("passwordFieldInput"), account.password);
        f.click(QStringLiteral("loginButton"));
        QVERIFY2(waitForState(f, QStringLiteral("selectPlexServer")), qPrintable(pageController(f)->resultText()));
        QVERIFY(f.view.find(QStringLiteral("plexResourceDialog"), true));
        QCOMPARE(pageController(f)->plexResources().size(), 2);

        f.click(QStringLiteral("plexResource_0"));
        QCOMPARE(pageController(f)->selectedPlexResource(), QStringLiteral("Away"));
        f.click(QStringLiteral("plexContinue"));
        QVERIFY(waitUntil([&] { return pageController(f)->plexFailed() && !pageController(f)->plexBusy(); }, 30000));
        QCOMPARE(pageController(f)->loginState(), QStringLiteral("selectPlexServer"));
        QQuickItem* mark = f.view.find(QStringLiteral("rowMark"), true);
        QVERIFY(mark);
        QCOMPARE(mark->property("text").toString(), AppIcons::error());

        f.click(QStringLiteral("plexResource_1"));
        QVERIFY(!pageController(f)->plexFailed());
        f.click(QStringLiteral("plexContinue"));
        QVERIFY(waitForState(f, QStringLiteral("success"), 30000));
        QCOMPARE(int(f.config->servers().size()), 1);
    }

    // Confirming the sign-in of a second server: false, then true 200 ms later.
    void secondServerAnnouncesTheSwitch()
    {
        SetupPageFixture f;
        FakeSubsonicServer server(kUser, kPassword, QStringLiteral("Velorin"));
        QList<bool> changes;
        QList<qint64> at;
        QElapsedTimer clock;
        clock.start();
        QObject context;
        auto sub = appEventBus().on<ServerChangedEvent>(&context, [&](const ServerChangedEvent& e) {
            changes << e.hasCurrentServer;
            at << clock.elapsed();
        });
        QVERIFY(f.loadShell());
        f.shell->models().serverSetup().openForAnotherServer();
        f.settle();
        QVERIFY(openForm(f, QStringLiteral("Subsonic")));
        typeForm(f, QStringLiteral("hostFieldInput"), server.baseUrl(), kUser, kPassword);
        f.click(QStringLiteral("loginButton"));
        QVERIFY(waitForState(f, QStringLiteral("success")));
        // From the button's release, which comes just before its click starts the pause: the
        // first announcement is delivered on a later loop turn, which a busy machine may hold
        // back, and the click's wait for a settled frame may take longer than the pause.
        const SignalTime released(clock, f.view.getShown(QStringLiteral("resultButton")), SIGNAL(released()));
        f.click(QStringLiteral("resultButton"));
        QVERIFY(waitUntil([&] { return changes.size() == 2; }));
        QCOMPARE(changes, (QList<bool>{false, true}));
        QVERIFY(released.at >= 0);
        QVERIFY2(at[1] - released.at >= SignInPageController::kServerSwitchPauseMs - 5,
                 qPrintable(QString::number(at[1] - released.at)));
        QVERIFY(!f.setupShown());
    }
};

QTEST_MAIN(TestSignInPage)
#include "tst_sign_in_page.moc"
