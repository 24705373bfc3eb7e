#include "setup_page_fixture.h"

#include "fakes/subsonic/fake_subsonic_server.h"
#include "pages/hosts/server_hosts_controller.h"
#include "pages/url_viewer/qr_matrix.h"
#include "pages/url_viewer/url_viewer_text.h"
#include "server/config/server_config_list.h"
#include "base/app_events.h"
#include "components/toast/toast_center.h"
#include "server/music_service.h"
#include "server/music_service_manager.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

const QString kUser = QStringLiteral("ann");
const QString kPassword = QStringLiteral("pw");

std::shared_ptr<ServerConfig> storeServer(MusicServiceConfig& config, const QList<HostInfo>& hosts, int inUse)
{
    auto credentials = std::make_shared<ServerCredentials>();
    credentials->username = kUser;
    credentials->password = kPassword;
    ServerConfig::Options options;
    options.id = QStringLiteral("S1");
    auto server = ServerConfig::create(MusicServerType::subsonic, hosts, {credentials}, options);
    addServer(config, server, true);
    serviceFor(*server, musicServiceManager().httpClient())->setHostIndex(inUse);
    return server;
}

QStringList urls(const QList<HostInfo>& hosts)
{
    QStringList out;
    for (const HostInfo& host : hosts)
        out << host.url;
    return out;
}

QString entryField(const ServerHostsController& page, int row, const char* field)
{
    return page.entries().at(row).toMap().value(QString::fromLatin1(field)).toString();
}

} // namespace

class TestServerHosts : public QObject {
    Q_OBJECT

private slots:
    void addingAnExistingLineFailsAndANewOneIsStored()
    {
        SetupPageFixture f;
        auto server = storeServer(*f.config, {HostInfo{"http://a.lan/", true}}, 0);
        ServerHostsController page;
        page.setServerId(QStringLiteral("S1"));
        QVERIFY(!page.addHost(QStringLiteral("http://a.lan/")));
        QVERIFY(!page.submitHost(QStringLiteral("a.lan"), {}));
        QVERIFY(page.addHost(QStringLiteral("http://b.lan/")));
        QCOMPARE(urls(server->hosts), (QStringList{"http://a.lan/", "http://b.lan/"}));
        QCOMPARE(entryField(page, 1, "label"), QStringLiteral("Backup network 1"));
        // An edit typed without scheme or slash is stored as a base URL.
        QVERIFY(page.submitHost(QStringLiteral("nas.lan:4533"), QStringLiteral("http://b.lan/")));
        QCOMPARE(urls(server->hosts), (QStringList{"http://a.lan/", "http://nas.lan:4533/"}));
        QCOMPARE(entryField(page, 1, "key"), QStringLiteral("http://b.lan/"));
    }

    void deletingKeepsTheLineInUse_data()
    {
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<int>("index");
        QTest::newRow("a line before the one in use") << "http://a.lan/" << true
                                                      << QStringList{"http://b.lan/", "http://c.lan/"} << 1;
        QTest::newRow("the line in use") << "http://c.lan/" << false
                                         << QStringList{"http://a.lan/", "http://b.lan/", "http://c.lan/"} << 2;
        QTest::newRow("a fixed line") << "http://b.lan/" << false
                                      << QStringList{"http://a.lan/", "http://b.lan/", "http://c.lan/"} << 2;
    }
    void deletingKeepsTheLineInUse()
    {
        QFETCH(QString, deleted);
        QFETCH(bool, done);
        QFETCH(QStringList, left);
        QFETCH(int, index);
        SetupPageFixture f;
        auto server = storeServer(
            *f.config, {HostInfo{"http://a.lan/", true}, HostInfo{"http://b.lan/", false}, HostInfo{"http://c.lan/", true}}, 2);
        ServerHostsController page;
        page.setServerId(QStringLiteral("S1"));
        QCOMPARE(page.deleteHost(deleted), done);
        QCOMPARE(urls(server->hosts), left);
        QCOMPARE(server->client->hostIndex(), index);
        QCOMPARE(server->client->currentBaseUrl(), QStringLiteral("http://c.lan/"));
    }

    void draggingTheMainLineDownKeepsTheLineInUse()
    {
        SetupPageFixture f;
        auto server = storeServer(*f.config, {HostInfo{"http://a.lan/", true}, HostInfo{"http://b.lan/", true}}, 0);
        ServerHostsController page;
        page.setServerId(QStringLiteral("S1"));
        QVERIFY(page.moveHostEntry(QStringLiteral("http://a.lan/"), QStringLiteral("http://b.lan/")));
        page.finishHostReorder(QStringLiteral("http://a.lan/"));
        QCOMPARE(urls(server->hosts), (QStringList{"http://b.lan/", "http://a.lan/"}));
        QCOMPARE(server->client->currentBaseUrl(), QStringLiteral("http://a.lan/"));
        QCOMPARE(entryField(page, 0, "label"), QStringLiteral("Main network"));
        QCOMPARE(entryField(page, 0, "url"), QStringLiteral("http://b.lan/"));
        QCOMPARE(page.entries().at(1).toMap().value("inUse").toBool(), true);
    }

    void tappingALineMovesOnlyWhenItAnswers()
    {
        SetupPageFixture f;
        FakeSubsonicServer reachable(kUser, kPassword, QStringLiteral("Velorin"));
        const QString dead = QStringLiteral("http://127.0.0.1:1/");
        auto server = storeServer(*f.config, {HostInfo{dead, true}, HostInfo{reachable.baseUrl(), true}}, 1);
        ServerHostsController page;
        page.setServerId(QStringLiteral("S1"));
        QList<bool> hostChanges;
        QObject context;
        auto sub = appEventBus().on<ServerLineChangedEvent>(&context, [&](const ServerLineChangedEvent& e) { hostChanges << e.isMainLine; });

        QVERIFY(!runTask(page.switchHostTask(dead), 15000));
        QCOMPARE(server->client->currentBaseUrl(), reachable.baseUrl());

        // back onto the answering line after it was moved to the front
        page.moveHostEntry(reachable.baseUrl(), dead);
        server->client->setHostIndex(0);  // as if the client had fallen back to the dead line
        QVERIFY(runTask(page.switchHostTask(reachable.baseUrl()), 15000));
        f.settle();
        QCOMPARE(urls(server->hosts), (QStringList{reachable.baseUrl(), dead}));
        QCOMPARE(server->client->hostIndex(), 0);
        QCOMPARE(hostChanges, QList<bool>{true});
    }

    // Through the page: a line that does not answer is not taken, and a line that is already
    // there cannot be added again; each says so.
    void linesPageReportsWhatFailed()
    {
        SetupPageFixture f;
        FakeSubsonicServer reachable(kUser, kPassword, QStringLiteral("Velorin"));
        const QString dead = QStringLiteral("http://127.0.0.1:1/");
        auto server = storeServer(*f.config, {HostInfo{reachable.baseUrl(), true}, HostInfo{dead, true}}, 0);
        f.shell->models().serverSetup().setShowSetup(false);
        QVERIFY(f.loadShell());
        f.router.pushNamed(QStringLiteral("libraryHostSettings"), {}, {}, QStringLiteral("S1"));
        f.settle();
        QVERIFY(waitUntil([&] { return f.view.find(QStringLiteral("hostRow_1"), true); }));
        QSignalSpy toasts(ToastCenter::instance().notifications(), &QAbstractItemModel::rowsInserted);

        f.click(QStringLiteral("hostRow_1"));
        QVERIFY(waitUntil([&] { return !toasts.isEmpty(); }, 15000));
        QCOMPARE(lastNotification(), QStringLiteral("Connect Failed"));
        QCOMPARE(urls(server->hosts), (QStringList{reachable.baseUrl(), dead}));
        QCOMPARE(server->client->currentBaseUrl(), reachable.baseUrl());
        QVERIFY(f.view.get(QStringLiteral("hostInUse_0"))->isVisible());
        QVERIFY(!f.view.get(QStringLiteral("hostInUse_1"))->isVisible());

        toasts.clear();
        auto* page = f.view.get(QStringLiteral("serverHostsPage"))->property("controller").value<ServerHostsController*>();
        page->openAdd();
        f.settle();
        QVERIFY(waitUntil([&] { return f.view.find(QStringLiteral("hostEditField"), true); }));
        f.typeInto(QStringLiteral("hostEditField"), dead);
        f.view.pressKey(Qt::Key_Return);
        f.settle();
        QVERIFY(waitUntil([&] { return !toasts.isEmpty(); }));
        QCOMPARE(lastNotification(), QStringLiteral("Add failed"));
        QCOMPARE(urls(server->hosts), (QStringList{reachable.baseUrl(), dead}));
    }

    void urlViewerNeverShowsAPassword_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "http://a.lan:4533/" << "http://a.lan:4533/";
        QTest::newRow("user and password") << "http://ann:s3cret@a.lan/" << "http://ann@a.lan/";
        QTest::newRow("empty") << "" << "";
    }
    void urlViewerNeverShowsAPassword()
    {
        QFETCH(QString, url);
        QFETCH(QString, shown);
        QCOMPARE(urlViewerText(url), shown);
    }

    void qrCodeHasItsFinderPatterns()
    {
        const QrMatrix small = encodeQr(QStringLiteral("http://a/"));
        QCOMPARE(small.size, 21);  // version 1
        // the encoder takes no empty text: the viewer then shows a blank card
        QCOMPARE(encodeQr(QString()).size, 0);
        const QrMatrix longer = encodeQr(QStringLiteral("http://192.168.100.200:32400/some/long/path/for/the/server/"));
        QVERIFY(longer.size > 21);
        for (const QrMatrix* m : {&small, &longer}) {
            const int last = m->size - 1;
            // the three corner squares: dark outer ring, light ring, dark centre
            for (auto [x, y] : {std::pair{0, 0}, std::pair{last - 6, 0}, std::pair{0, last - 6}}) {
                QVERIFY(m->at(x, y) && m->at(x + 6, y + 6));
                QVERIFY(!m->at(x + 1, y + 1));
                QVERIFY(m->at(x + 3, y + 3));
            }
        }
    }
};

QTEST_MAIN(TestServerHosts)
#include "tst_server_hosts.moc"
