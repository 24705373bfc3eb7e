#include "page_shots.h"
#include "setup_page_fixture.h"

#include "pages/library/library_credential_controller.h"
#include "server/config/server_config_list.h"
#include "server/music_service_manager.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

void addStored(MusicServiceConfig& config, const QString& id, MusicServerType kind)
{
    auto credentials = std::make_shared<ServerCredentials>();
    credentials->username = QStringLiteral("ann");
    credentials->password = QStringLiteral("pw");
    ServerConfig::Options options;
    options.id = id;
    auto server = ServerConfig::create(kind, {HostInfo{QStringLiteral("http://127.0.0.1:9/"), true}}, {credentials}, options);
    addServer(config, server);
}

// Two stand-in browsers with two focusable rows each, so a pane has something to move in.
const char* kTab = R"(
TvLibrariesTab {
    id: tab
    objectName: "tab"
    anchors.fill: parent
    focus: true
    topInset: 30
    property var shellKeys: []
    keyCallback: (event) => { shellKeys.push(event.key); return true }
    browserPanes: [browser, browser, browser, browser, browser]
    Component {
        id: browser
        FocusScope {
            property var pageInfo: ({})
            Column {
                Repeater {
                    model: 2
                    Rectangle {
                        objectName: "browserRow_" + index
                        width: 200; height: 40
                        activeFocusOnTab: true
                        focus: index === 0
                        Keys.onDownPressed: nextItemInFocusChain(true).forceActiveFocus()
                    }
                }
            }
        }
    }
}
)";

} // namespace

class TestTvLibraries : public QObject {
    Q_OBJECT

    // A remote's press: key-down and key-up.
    static void press(SetupPageFixture& f, Qt::Key key)
    {
        f.view.pressKey(key);
        f.settle();
    }

    static QString focusedName(SetupPageFixture& f)
    {
        QQuickItem* item = f.view.view().activeFocusItem();
        return item ? item->objectName() : QString();
    }

    static QVariantList shellKeys(SetupPageFixture& f)
    {
        return f.view.get(QStringLiteral("tab"))->property("shellKeys").toList();
    }

private slots:
    // The tab opens on the songs with the focus on their menu entry; Right enters the pane,
    // Left comes back to the entry of the pane shown, whatever moved in between.
    void menuAndPanesHandTheFocusOver()
    {
        SetupPageFixture f;
        f.shell->models().serverSetup().setShowSetup(false);
        QVERIFY(f.view.load(QmlTestView::withAppLayers(QString::fromUtf8(kTab))));
        QVERIFY(waitUntil([&] { return focusedName(f) == QLatin1String("tvMenuItem_1"); }));
        QQuickItem* tab = f.view.get(QStringLiteral("tab"));
        QCOMPARE(tab->property("selectedIndex").toInt(), 1);
        QCOMPARE(f.view.get(QStringLiteral("tvMenuItem_1"))->property("text").toString(), QStringLiteral("Songs"));

        press(f, Qt::Key_Right);
        QCOMPARE(focusedName(f), QStringLiteral("browserRow_0"));
        QVERIFY(f.view.get(QStringLiteral("tvLibrariesPane_1"))->isAncestorOf(f.view.view().activeFocusItem()));
        // a key-down that moved the focus is done: its key-up does nothing more
        press(f, Qt::Key_Down);
        QCOMPARE(focusedName(f), QStringLiteral("browserRow_1"));
        press(f, Qt::Key_Left);
        QCOMPARE(focusedName(f), QStringLiteral("tvMenuItem_1"));

        // Down in the menu moves the focus without changing the pane; Enter shows the folders
        press(f, Qt::Key_Down);
        press(f, Qt::Key_Down);
        press(f, Qt::Key_Down);
        QCOMPARE(focusedName(f), QStringLiteral("tvMenuItem_4"));
        QCOMPARE(tab->property("selectedIndex").toInt(), 1);
        press(f, Qt::Key_Return);
        QCOMPARE(tab->property("selectedIndex").toInt(), 4);
        QCOMPARE(f.view.get(QStringLiteral("tvMenuItem_4"))->property("text").toString(), QStringLiteral("Folders"));
        press(f, Qt::Key_Right);
        QVERIFY(f.view.get(QStringLiteral("tvLibrariesPane_4"))->isAncestorOf(f.view.view().activeFocusItem()));
        // the folder browser is told what to open
        const QVariantMap info = f.view.view().activeFocusItem()->parentItem()->parentItem()->property("pageInfo").toMap();
        QCOMPARE(info.value(QStringLiteral("type")).toString(), QStringLiteral("folder"));
        QCOMPARE(info.value(QStringLiteral("pageTitle")).toString(), QStringLiteral("Root folder"));
        press(f, Qt::Key_Up);
        press(f, Qt::Key_Left);
        QCOMPARE(focusedName(f), QStringLiteral("tvMenuItem_4"));
        press(f, Qt::Key_Left);
        // Up in the pane and Left in the menu leave the tab: they are the shell's
        QCOMPARE(shellKeys(f), (QVariantList{int(Qt::Key_Up), int(Qt::Key_Left)}));

        // the Back key always goes to the shell
        press(f, Qt::Key_Right);
        press(f, Qt::Key_Back);
        QCOMPARE(shellKeys(f).last().toInt(), int(Qt::Key_Back));
    }

    // The library list pane: rows follow the stored servers; Up from the first row reaches the
    // add button, from a lower row it only moves up; Right opens the focused server's page.
    void libraryListIsDrivenByTheRemote()
    {
        SetupPageFixture f;
        addStored(*f.config, QStringLiteral("S1"), MusicServerType::navidrome);
        addStored(*f.config, QStringLiteral("S2"), MusicServerType::jellyfin);
        f.shell->models().serverSetup().setShowSetup(false);
        QVERIFY(f.view.load(QmlTestView::withAppLayers(QString::fromUtf8(kTab))));
        QVERIFY(waitUntil([&] { return focusedName(f) == QLatin1String("tvMenuItem_1"); }));
        press(f, Qt::Key_Up);
        QCOMPARE(focusedName(f), QStringLiteral("tvMenuItem_0"));
        press(f, Qt::Key_Return);
        press(f, Qt::Key_Right);
        QCOMPARE(focusedName(f), QStringLiteral("tvLibraryRow_0"));
        QCOMPARE(f.view.get(QStringLiteral("tvLibraryRow_0Value"))->property("text").toString(), QStringLiteral("Using"));
        QCOMPARE(f.view.get(QStringLiteral("tvLibraryRow_1Value"))->property("text").toString(), QString());

        press(f, Qt::Key_Down);
        QCOMPARE(focusedName(f), QStringLiteral("tvLibraryRow_1"));
        press(f, Qt::Key_Up);
        QCOMPARE(focusedName(f), QStringLiteral("tvLibraryRow_0"));
        press(f, Qt::Key_Up);
        QCOMPARE(focusedName(f), QStringLiteral("tvLibraryAdd"));
        press(f, Qt::Key_Down);
        QCOMPARE(focusedName(f), QStringLiteral("tvLibraryRow_0"));
        QVERIFY(shellKeys(f).isEmpty());

        press(f, Qt::Key_Down);
        press(f, Qt::Key_Right);
        QCOMPARE(f.router.currentLocation(), QStringLiteral("/settings/libraries/S2"));

        // an alias saved elsewhere shows at once
        LibraryCredentialController alias;
        alias.setServerId(QStringLiteral("S2"));
        alias.save(QStringLiteral("Office"));
        f.settle();
        QVERIFY(waitUntil([&] {
            QQuickItem* row = f.view.find(QStringLiteral("tvLibraryRow_1"));
            return row && row->property("title").toString() == QLatin1String("Office");
        }));

        // the add button opens the sign-in page, which offers Cancel
        f.view.get(QStringLiteral("tvLibraryAdd"))->forceActiveFocus();
        press(f, Qt::Key_Return);
        QVERIFY(f.setupShown());
        QVERIFY(f.shell->models().serverSetup().cancellable());
    }

    // Pictures of the tab for a person to look at; only when VELORIN_PAGE_SHOTS names a folder.
    void renderTab_data()
    {
        PageShots::addRows();
    }
    void renderTab()
    {
        if (PageShots::folder().isEmpty())
            QSKIP("VELORIN_PAGE_SHOTS not set");
        SetupPageFixture f(PageShots::rowLocale().constData(), {1000, 600});
        const PageShots shots;
        addStored(*f.config, QStringLiteral("S1"), MusicServerType::navidrome);
        addStored(*f.config, QStringLiteral("S2"), MusicServerType::jellyfin);
        f.shell->models().serverSetup().setShowSetup(false);
        // the TV shell's dark backdrop, which the white menu texts are made for
        QVERIFY(f.view.load(QmlTestView::withAppLayers(
            QStringLiteral("Rectangle { anchors.fill: parent; color: \"#202020\" }\n") + QString::fromUtf8(kTab))));
        QVERIFY(waitUntil([&] { return focusedName(f) == QLatin1String("tvMenuItem_1"); }));
        press(f, Qt::Key_Up);
        press(f, Qt::Key_Return);
        f.settle();
        QTest::qWait(300);
        QVERIFY(f.view.savePng(shots.path(QStringLiteral("tv_libraries_menu"))));
        press(f, Qt::Key_Right);
        press(f, Qt::Key_Down);
        QTest::qWait(300);
        QVERIFY(f.view.savePng(shots.path(QStringLiteral("tv_libraries_list"))));
    }

    // With no server the list has no rows: Up from the empty list still reaches "Add".
    void emptyListOffersOnlyAdd()
    {
        SetupPageFixture f("zh");
        f.shell->models().serverSetup().setShowSetup(false);
        QVERIFY(f.view.load(QmlTestView::withAppLayers(QString::fromUtf8(kTab))));
        QVERIFY(waitUntil([&] { return focusedName(f) == QLatin1String("tvMenuItem_1"); }));
        QCOMPARE(f.view.get(QStringLiteral("tvMenuItem_0"))->property("text").toString(), QStringLiteral("资料库列表"));
        press(f, Qt::Key_Up);
        press(f, Qt::Key_Return);
        press(f, Qt::Key_Right);
        QVERIFY(!f.view.find(QStringLiteral("tvLibraryRow_0")));
        QCOMPARE(focusedName(f), QStringLiteral("tvLibraryRows"));
        press(f, Qt::Key_Up);
        QCOMPARE(focusedName(f), QStringLiteral("tvLibraryAdd"));
    }
};

QTEST_MAIN(TestTvLibraries)
#include "tst_tv_libraries.moc"
