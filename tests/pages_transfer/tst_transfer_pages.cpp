// The three transfer pages over their real controllers, with a real receiver and sender on
// 127.0.0.1: the receive page's QR code reads back as its address, a sender's poll raises the
// consent layer, the scan page reads a picture given in place of the camera, and the data
// transfer page sends what is switched on and saves only what is switched on.
#include "app/theme/app_theme.h"
#include "components/toast/notification_list.h"
#include "components/toast/toast_center.h"
#include "model/app_localizations.h"
#include "pages/transfer/data_transfer_controller.h"
#include "pages/transfer/qr_decoder.h"
#include "pages/transfer/qr_receive_controller.h"
#include "pages/transfer/qr_scan_controller.h"
#include "pages/url_viewer/qr_code_item.h"
#include "pages/url_viewer/qr_matrix.h"
#include "pages_server_setup/page_shots.h"
#include "support/page_under_test.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"
#include "transfer/transfer_peers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// `clock`: none for the system's.
QrReceiveEnvironment loopbackReceive(QStringList* opened, const SteadyClock* clock = nullptr)
{
    // The lambdas below keep the pointers to the list and the clock, so both must outlive the
    // controller that gets this environment. The tests declare them before it for that reason.
    QrReceiveEnvironment env;
    env.receiverOptions = [clock] {
        TransferReceiverOptions options;
        options.lanAddress = [] { return std::optional(QHostAddress(QHostAddress::LocalHost)); };
        // Without a clock the options keep the one they were made with.
        if (clock)
            options.clock = clock;
        return options;
    };
    // A finished transfer is written down here in place of opening the next page, so a test can
    // compare the exact text received.
    env.openReceived = [opened](const QString& text) { *opened << text; };
    return env;
}

// A machine on no network at all.
QrReceiveEnvironment noLanReceive()
{
    // An empty optional is how the receiver learns that there is no address. openReceived is left
    // unset because the tests using this environment receive nothing.
    QrReceiveEnvironment env;
    env.receiverOptions = [] {
        TransferReceiverOptions options;
        options.lanAddress = [] { return std::optional<QHostAddress>(); };
        return options;
    };
    return env;
}

// A picture of a QR code as a camera would see it: the code on white, with a margin.
QImage pictureOf(const QString& text)
{
    const QrMatrix matrix = encodeQr(text);
    // A module is 8 px wide and the margin 4 modules on each side, the quiet zone a QR reader
    // expects. A code of 21 modules gives a picture of (21 + 8) * 8 = 232 px, its first module
    // starting at pixel 32.
    const int scale = 8;
    QImage image((matrix.size + 8) * scale, (matrix.size + 8) * scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Just the dark modules are painted; the light ones and the margin are the white the picture
    // was filled with.
    for (int y = 0; y < matrix.size; ++y)
        for (int x = 0; x < matrix.size; ++x)
            if (matrix.at(x, y))
                painter.fillRect((x + 4) * scale, (y + 4) * scale, scale, scale, Qt::black);
    return image;
}

// Another device asks for a code and polls it once.
void pollFromAnotherDevice(TransferHttpHandler& handler, const QString& address = QStringLiteral("127.0.0.2"),
                           const QString& name = QStringLiteral("CalmOtter"))
{
    TransferRequest codes;
    codes.method = "GET";
    codes.path = QStringLiteral("codes");
    codes.peer = QHostAddress(address);
    TransferRequest other = codes;
    // The first request, to "codes", answers with JSON whose "code" field names the pairing. The
    // poll then goes to "codes/" followed by that code, from the same peer.
    other.path += QLatin1Char('/') + QJsonDocument::fromJson(handler.handleTransferRequest(codes).body).object().value("code").toString();
    for (const auto& [k, v] : helloNamed(name).toQuery())
        other.query.insert(k, v);
    // Only the public half of a key pair made on the spot is sent and the pair is then dropped, so
    // this device can stand in line but has no key left to send data with.
    other.query.insert(QStringLiteral("publicKey"), QString::fromLatin1(TransferKeyPair().publicKey().toBase64()));
    // The answer is not looked at: what counts is that the handler has now seen this peer poll. It
    // does not poll again by itself.
    handler.handleTransferRequest(other);
}

// The address and the user name are what the receiving page later shows for a server. The password
// is a text that must not turn up there, which the saving test looks for.
std::shared_ptr<ServerConfig> server(MusicServerType kind, const QString& id, const QString& nickname)
{
    auto credentials = std::make_shared<ServerCredentials>();
    credentials->username = QStringLiteral("ann");
    credentials->password = QStringLiteral("s3cret");
    ServerConfigOptions options;
    options.id = id;
    options.nickname = nickname;
    return ServerConfig::create(kind, {HostInfo{QStringLiteral("http://127.0.0.1:9/"), true}}, {credentials}, options);
}

// Stands in for the program around the data transfer page: it supplies the servers and writes down
// what the controller restores, announces and closes. The lambdas of env() hold this object's
// address, so it has to outlive the controller and must not be moved.
struct Pages {
    // The order here, id 1 before id 2, is the configured order the sending test expects in the
    // payload.
    QList<std::shared_ptr<ServerConfig>> configured{server(MusicServerType::subsonic, "1", "Home"),
                                                    server(MusicServerType::jellyfin, "2", "Office")};
    // Each restore adds one list of ids, so the number of entries is the number of calls and a
    // second save would show up as a second list.
    QList<QStringList> restored;
    QList<CustomApiSettings> restoredApis;
    int closed = 0;
    int announced = 0;

    DataTransferEnvironment env()
    {
        DataTransferEnvironment e;
        e.servers = [this] { return configured; };
        e.customApi = [] { return CustomApiSettings{}; };
        // Only the ids are kept: they are enough to tell which servers were restored and in what
        // order.
        e.restoreServers = [this](const QList<std::shared_ptr<ServerConfig>>& servers) {
            QStringList ids;
            for (const auto& s : servers)
                ids << s->id();
            restored << ids;
        };
        e.restoreCustomApi = [this](const CustomApiSettings& s) { restoredApis << s; };
        e.hasCurrentServer = [] { return true; };
        // The task has nothing to wait for: it counts the call and ends, so a controller that
        // awaits it goes on directly.
        e.announceServers = [this]() -> QCoro::Task<> {
            ++announced;
            co_return;
        };
        e.hideServerSetup = [] {};
        // Closing is counted, not done, so the page stays loaded and a test can tell one closing
        // from two.
        e.closePage = [this] { ++closed; };
        return e;
    }
};

} // namespace

// Each test builds its controller first and the page over it, so the controller is still there
// while the view is taken down. Peers, lists and clocks that the controller refers to come before
// it again.
class TestTransferPages : public QObject {
    Q_OBJECT

private slots:
    // A warning that mentions qml, such as a binding to something undefined, fails the test it
    // occurs in. The pattern holds for one test function, so it is set before each.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("qml"))); }
    // Qt Test runs this after a failed test too, so a Chinese data row does not leave its language
    // to the next test, which may compare English texts.
    void cleanup() { setAppLocale(QLocale(QStringLiteral("en"))); }

    // The receive page: its QR code decodes to its address; a poll raises the consent layer
    // with the sender's name and the digits the sender shows; Accept answers the sender.
    void receivePageAcceptsASender()
    {
        QStringList opened;
        QrReceiveController controller(loopbackReceive(&opened));
        QmlTestView view({1200, 800});
        QVERIFY(loadPageOver(view, QStringLiteral("QrReceivePage"), &controller));
        // The address stays empty until the receiver is listening. Its port is not known
        // beforehand, so the next check compares just the part in front of it.
        QVERIFY(waitUntil([&] { return !controller.address().isEmpty(); }));
        QVERIFY(controller.address().startsWith(QStringLiteral("http://127.0.0.1:")));
        QCOMPARE(view.get(QStringLiteral("addressText"))->property("text").toString(), controller.address());
        QCOMPARE(view.get(QStringLiteral("deviceNameCaption"))->property("text").toString(), QStringLiteral("Device Name"));
        // The name is 70 px high in this wide window; the test with the narrow window expects 40.
        QCOMPARE(view.get(QStringLiteral("deviceName"))->property("font").value<QFont>().pixelSize(), 70);

        QQuickItem* code = view.get(QStringLiteral("qrCard"));
        // The code may not be drawn in the first frames, so the picture is taken again on each
        // poll. Cutting it to the card keeps the rest of the page out of the reader.
        QVERIFY(waitUntil([&] { return decodeQrCodes(view.grab().copy(WindowDriver::sceneRect(code).toRect())).size() == 1; }));
        QCOMPARE(decodeQrCodes(view.grab().copy(WindowDriver::sceneRect(code).toRect())), QStringList{controller.address()});
        QVERIFY(!view.find(QStringLiteral("consentLayer"), true));

        TransferSender sender(helloNamed(QStringLiteral("BraveTiger"), QStringLiteral("999999")));
        // A short interval makes the sender notice the answer soon after the button is pressed.
        sender.setPollIntervalMs(50);
        // The sender must hold a pairing code before it can poll for it, so this step has to
        // finish first.
        QVERIFY(runTask(sender.requestPairingCode(controller.address())));
        // The poll runs on while the test works the page; its result stays empty until the
        // receiver answers or the poll gives up.
        Running<DataTransferState> poll(sender.pollPairingCode(controller.address(), 120));
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("consentLayer"), true) != nullptr; }));
        QCOMPARE(view.get(QStringLiteral("consentText"))->property("text").toString(),
                 QStringLiteral("BraveTiger (127.0.0.1) wants to share data with you"));
        // The sender learns its digits from an answer to a poll, so they can come a moment later
        // than the layer on the receiving page.
        QVERIFY(waitUntil([&] { return !sender.verificationCode().isEmpty(); }));
        // The page shows the digits in groups, 123456 as "123 456", at the end of a sentence.
        // Comparing them with the sender's own shows that both ends worked out the same ones.
        QVERIFY(view.get(QStringLiteral("consentCheck"))->property("text").toString().endsWith(
            sender.verificationCode().left(3) + " " + sender.verificationCode().mid(3)));
        view.click(view.get(QStringLiteral("acceptButton")));
        QVERIFY(waitUntil([&] { return poll.result.has_value(); }));
        // The state idle is what an accepted sender sees; a refused one gets reject.
        QCOMPARE(*poll.result, DataTransferState::idle);
        QVERIFY(waitUntil([&] { return !view.find(QStringLiteral("consentLayer"), true); }));

        // This is the sending user's own word that the digits match. No sending page takes part in
        // this test, so it is given by hand before the data goes.
        sender.confirmPairing();
        QVERIFY(runTask(sender.postTransferData(controller.address(), R"({"servers":[]})")));
        QVERIFY(waitUntil([&] { return !opened.isEmpty(); }));
        // The text arrives as it was sent, and exactly once.
        QCOMPARE(opened, QStringList{R"({"servers":[]})"});
    }

    // The program's QR code as it is drawn, its icon over the middle: zxing reads it back, from
    // the shortest address to the longest a LAN receiver has and a page link, at the smallest
    // side a page gives it and at a large one.
    void qrCodeReadsWithTheIconOverIt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("side");
        const QStringList texts{QStringLiteral("http://10.0.0.2:80"), QStringLiteral("http://192.168.1.20:40123"),
                                QStringLiteral("http://255.255.255.255:65535"),
                                QStringLiteral("https://example.org/docs/versions/latest?from=velorin")};
        for (const QString& text : texts)
            for (int side : {168, 480})
                QTest::addRow("%s at %d", qPrintable(text), side) << text << side;
    }
    void qrCodeReadsWithTheIconOverIt()
    {
        QFETCH(QString, text);
        QFETCH(int, side);
        // The window leaves 20 px of white on each side of the code.
        QmlTestView view({side + 40, side + 40});
        // One arg() call puts the side in for width and height. The text goes in last, so nothing
        // in it can be taken for a place marker.
        QVERIFY(view.load(QStringLiteral("Rectangle { anchors.fill: parent; color: \"white\"\n"
                                         "  QrCode { objectName: \"code\"; x: 20; y: 20; width: %1; height: %1; text: \"%2\" } }")
                              .arg(side)
                              .arg(text)));
        QQuickItem* code = view.get(QStringLiteral("code"));
        QVERIFY(waitUntil([&] { return !view.grab().isNull(); }));
        const QImage picture = view.grab().copy(WindowDriver::sceneRect(code).toRect());
        // the middle shows the app icon's blue tile, not black and white modules
        QCOMPARE(picture.size(), QSize(side, side));
        // The icon's edges are left out, where its pixels blend with what is around it. The
        // division is in whole numbers: 3 px at side 168 and 9 px at side 480.
        const QRect middle = QrCode::iconRect(side).toRect().adjusted(side / 50, side / 50, -side / 50, -side / 50);
        int blue = 0;
        // bottom() and right() of a QRect are the last row and column inside it, hence the <= in
        // both loops.
        for (int y = middle.top(); y <= middle.bottom(); ++y)
            for (int x = middle.left(); x <= middle.right(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                // Black, white and grey have equal red and blue and do not count. A pixel counts
                // when its blue is more than 60 above its red.
                blue += c.blue() > c.red() + 60 ? 1 : 0;
            }
        // More than half of the area has to be blue, which leaves room for a drawing on the tile
        // in another colour.
        QVERIFY2(blue > middle.width() * middle.height() / 2, qPrintable(QString::number(blue)));
        // The icon hides modules in the middle, so this passes only while the code's error
        // correction can make up for them. A larger icon is held in check here.
        QCOMPARE(decodeQrCodes(picture), QStringList{text});
    }

    // Accept answers for the pairing it was pressed on: when another takes the prompt's place
    // before the button is released, neither is accepted.
    void acceptAdmitsThePairingItWasPressedOn()
    {
        QStringList opened;
        QrReceiveController controller(loopbackReceive(&opened));
        QmlTestView view({1200, 800});
        QVERIFY(loadPageOver(view, QStringLiteral("QrReceivePage"), &controller));
        QVERIFY(waitUntil([&] { return !controller.address().isEmpty(); }));
        // Requests go to the handler directly and are answered within the call, so the test alone
        // decides what happens between the press and the release.
        TransferHttpHandler& handler = controller.receiver()->handler();
        // Polls for a code that was already issued, with the key and address given, so that each
        // of the two devices keeps its own.
        auto pollOf = [&](const QString& code, const QByteArray& key, const char* peer) {
            TransferRequest r;
            r.method = "GET";
            r.path = QStringLiteral("codes/") + code;
            r.peer = QHostAddress(QString::fromLatin1(peer));
            for (const auto& [k, v] : helloNamed(QStringLiteral("BraveTiger")).toQuery())
                r.query.insert(k, v);
            r.query.insert(QStringLiteral("publicKey"), QString::fromLatin1(key.toBase64()));
            handler.handleTransferRequest(r);
        };
        // Asks for a code as the given peer. This alone raises no prompt; the poll that follows
        // does.
        auto issue = [&](const char* peer) {
            TransferRequest r;
            r.method = "GET";
            r.path = QStringLiteral("codes");
            r.peer = QHostAddress(QString::fromLatin1(peer));
            return QJsonDocument::fromJson(handler.handleTransferRequest(r).body).object().value("code").toString();
        };
        TransferKeyPair keyA;
        TransferKeyPair keyB;
        // Both codes exist before either is polled. Only the first is polled now, so the prompt
        // can be for no other.
        const QString first = issue("127.0.0.1");
        const QString second = issue("127.0.0.2");
        pollOf(first, keyA.publicKey(), "127.0.0.1");
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("acceptButton"), true) != nullptr; }));
        view.waitForFrame();
        QQuickItem* accept = view.get(QStringLiteral("acceptButton"));
        // The point is worked out once and used for press and release. By the release the button
        // under it belongs to the second pairing.
        const QPoint at = WindowDriver::sceneRect(accept).center().toPoint();
        // Press and release are sent apart, not as one click, so that the pairings can change
        // places in between.
        QTest::mousePress(view.window(), Qt::LeftButton, {}, at);
        // the first pairing ends (its timer, say) and the second one's poll takes the prompt
        controller.receiver()->rejectTransfer(first);
        // The second device's poll comes after the first pairing has ended, so the prompt is free
        // for it.
        pollOf(second, keyB.publicKey(), "127.0.0.2");
        // Makes sure the prompt did change hands; otherwise the release would test nothing.
        QCOMPARE(controller.consentCode(), second);
        QTest::mouseRelease(view.window(), Qt::LeftButton, {}, at);
        // Still waiting means that the release did not count for the pairing now shown. The first
        // one keeps its refusal.
        QCOMPARE(handler.stateOf(second), DataTransferState::waiting);
        QCOMPARE(handler.stateOf(first), DataTransferState::reject);
        // a press and release on the second accepts the second
        view.waitForFrame();
        // The button is looked up again after a new frame, and now press and release fall on the
        // same pairing.
        view.click(view.get(QStringLiteral("acceptButton")));
        QCOMPARE(handler.stateOf(second), DataTransferState::idle);
    }

    // The consent layer says who asks: the name a sender gives itself, beside the address it
    // asks from; while it is shown, another sender that polls waits its turn, and the layer
    // says so. Under the address, where it goes on the other device. Once the prompt is
    // answered, the page tells who still waits and that the refused device was turned away.
    void theConsentLayerSaysWhoAsksAndWhoWaits_data()
    {
        // The last column holds two lines joined by a line break: how many wait, then how many
        // were turned away.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("asks");
        QTest::addColumn<QString>("waits");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("after");
        QTest::newRow("en") << "en" << "BraveTiger (127.0.0.1) wants to share data with you" << "Another device is waiting for its turn"
                            << "On the device that sends, type this address into the search box"
                            << "1 device is waiting for its turn\n1 device was turned away and is not asked about again.";
        QTest::newRow("zh") << "zh" << "BraveTiger (127.0.0.1) 想要与您共享数据" << "另有一台设备在等待" << "在发送数据的设备上，将此地址输入搜索框"
                            << "有 1 台设备在等待\n已拒绝 1 台设备，不会再询问它。";
    }
    void theConsentLayerSaysWhoAsksAndWhoWaits()
    {
        QFETCH(QString, locale);
        QFETCH(QString, asks);
        QFETCH(QString, waits);
        QFETCH(QString, where);
        QFETCH(QString, after);
        // The language is set before the page is built, so its texts are in the row's language
        // from the start.
        setAppLocale(QLocale(locale));
        QStringList opened;
        QrReceiveController controller(loopbackReceive(&opened));
        QmlTestView view({1000, 600});
        QVERIFY(loadPageOver(view, QStringLiteral("QrReceivePage"), &controller));
        QVERIFY(waitUntil([&] { return !controller.address().isEmpty(); }));
        QCOMPARE(view.get(QStringLiteral("addressHint"))->property("text").toString(), where);
        QVERIFY(view.get(QStringLiteral("addressHint"))->isVisible());

        TransferSender sender(helloNamed(QStringLiteral("BraveTiger"), QStringLiteral("999999")));
        sender.setPollIntervalMs(50);
        QVERIFY(runTask(sender.requestPairingCode(controller.address())));
        Running<DataTransferState> poll(sender.pollPairingCode(controller.address(), 120));
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("consentLayer"), true) != nullptr; }));
        QCOMPARE(view.get(QStringLiteral("consentText"))->property("text").toString(), asks);
        // With one sender there is nobody to wait, so the line about others must not be there yet.
        QVERIFY(!view.find(QStringLiteral("consentWaiting"), true));

        // The second device comes from 127.0.0.2. The handler tells devices apart by their
        // address, and this one takes its place behind the first.
        pollFromAnotherDevice(controller.receiver()->handler());
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("consentWaiting"), true) != nullptr; }));
        QCOMPARE(view.get(QStringLiteral("consentWaiting"))->property("text").toString(), waits);
        // The prompt still names the first sender: a later poll does not push it aside.
        QCOMPARE(view.get(QStringLiteral("consentText"))->property("text").toString(), asks);
        // Without a code the refusal goes to the pairing now asked about. The other device has
        // polled just once and stays in line, which the page then counts.
        controller.receiver()->rejectTransfer();
        QVERIFY(waitUntil([&] { return poll.result.has_value(); }));
        // no one is asked now: beside the code, who waits and who was turned away
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("receiveLine"), true) != nullptr; }));
        QQuickItem* line = view.get(QStringLiteral("receiveLine"));
        QCOMPARE(line->property("text").toString(), after);
        const QRectF lineRect = WindowDriver::sceneRect(line);
        // The line must lie wholly inside the 1000 by 600 window and must not cover the QR card,
        // in either language.
        QVERIFY(QRectF(0, 0, 1000, 600).contains(lineRect));
        QVERIFY(!lineRect.intersects(WindowDriver::sceneRect(view.get(QStringLiteral("qrCard")))));
    }

    // Devices there before it, one already asked about: the page lists those waiting, each by
    // the name it gives itself and its address, and the person asks about the one they know
    // at once; "Let them try again" takes back who was turned away.
    void thePersonAsksAboutTheDeviceTheyKnow_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("ask");
        QTest::addColumn<QString>("again");
        QTest::newRow("en") << "en" << "Ask now" << "Let them try again";
        QTest::newRow("zh") << "zh" << "现在询问" << "允许它们再试";
    }
    void thePersonAsksAboutTheDeviceTheyKnow()
    {
        QFETCH(QString, locale);
        QFETCH(QString, ask);
        QFETCH(QString, again);
        setAppLocale(QLocale(locale));
        QStringList opened;
        // the devices that polled once stay in line however slow the machine
        ManualSteadyClock clock;
        QrReceiveController controller(loopbackReceive(&opened, &clock));
        QmlTestView view({1000, 600});
        QVERIFY(loadPageOver(view, QStringLiteral("QrReceivePage"), &controller));
        QVERIFY(waitUntil([&] { return !controller.address().isEmpty(); }));
        TransferHttpHandler& handler = controller.receiver()->handler();
        // The first to poll gets the prompt. The two fake devices after it and then the real
        // sender stand in line as entries 0, 1 and 2.
        pollFromAnotherDevice(handler, QStringLiteral("127.0.0.2"), QStringLiteral("CalmOtter"));
        QVERIFY(controller.consentShown());
        // This device gives itself the same name as the real sender below, so just the address
        // tells the two apart in the list.
        pollFromAnotherDevice(handler, QStringLiteral("127.0.0.3"), QStringLiteral("BraveTiger"));
        pollFromAnotherDevice(handler, QStringLiteral("127.0.0.4"), QStringLiteral("QuietRiver"));
        TransferSender sender(helloNamed(QStringLiteral("BraveTiger"), QStringLiteral("999999")));
        sender.setPollIntervalMs(50);
        QVERIFY(runTask(sender.requestPairingCode(controller.address())));
        Running<DataTransferState> poll(sender.pollPairingCode(controller.address(), 120));
        // while one is asked, the others wait and cannot be asked about
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("askNow_2"), true) != nullptr; }));
        // The button is already there while another device is asked about, but it cannot be
        // pressed.
        QVERIFY(!view.get(QStringLiteral("askNow_2"))->isEnabled());
        controller.receiver()->rejectTransfer();
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("letTryAgain"), true) != nullptr; }));
        // The label is taken as the first child of each row, so the rows must keep their text in
        // front of the button.
        QStringList listed;
        for (int i = 0; i < 3; ++i)
            listed << view.get(QStringLiteral("waitingDevice_%1").arg(i))->childItems().first()->property("text").toString();
        QCOMPARE(listed, (QStringList{"BraveTiger (127.0.0.3)", "QuietRiver (127.0.0.4)", "BraveTiger (127.0.0.1)"}));
        QQuickItem* askHonest = view.get(QStringLiteral("askNow_2"));
        QCOMPARE(askHonest->property("text").toString(), ask);
        QVERIFY(askHonest->isEnabled());
        // The button of the last entry must still be inside the smallest window the program is
        // tested with here, or the person could not reach it.
        QVERIFY(QRectF(0, 0, 1000, 600).contains(WindowDriver::sceneRect(askHonest)));
        view.waitForFrame();
        // The last in line is asked about directly, past the two before it.
        view.click(askHonest);
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("consentLayer"), true) != nullptr; }));
        // The address settles who is asked about: by name this could also be the device at
        // 127.0.0.3.
        QCOMPARE(controller.receiver()->pendingPeerAddress(), QStringLiteral("127.0.0.1"));
        QVERIFY(waitUntil([&] { return !sender.verificationCode().isEmpty(); }));
        // Equal digits at both ends show that the prompt belongs to the real sender's pairing and
        // its keys.
        QCOMPARE(controller.receiver()->pendingVerificationCode(), sender.verificationCode());
        view.waitForFrame();
        view.click(view.get(QStringLiteral("acceptButton")));
        QVERIFY(waitUntil([&] { return poll.result.has_value(); }));
        QCOMPARE(*poll.result, DataTransferState::idle);

        QQuickItem* letTryAgain = view.get(QStringLiteral("letTryAgain"));
        QCOMPARE(letTryAgain->property("text").toString(), again);
        view.click(letTryAgain);
        // The count falls to 0 within the click itself, while the page may need a moment to remove
        // the button.
        QCOMPARE(controller.receiver()->turnedAwayPeers(), 0);
        QVERIFY(waitUntil([&] { return !view.find(QStringLiteral("letTryAgain"), true); }));
    }

    // Without a LAN address there is no QR code, and the card says why.
    void receivePageSaysWhyThereIsNoCode()
    {
        QrReceiveController controller(noLanReceive());
        QmlTestView view({1000, 600});
        QVERIFY(loadPageOver(view, QStringLiteral("QrReceivePage"), &controller));
        // The page learns of the missing address only after it has opened, so the message is
        // waited for.
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("receiveProblem"), true) != nullptr; }));
        // Only the start of the message is compared; the advice after it may change without
        // breaking the test.
        QVERIFY(view.get(QStringLiteral("receiveProblem"))->property("text").toString().startsWith(
            QStringLiteral("This device has no local network address")));
        QVERIFY(!view.find(QStringLiteral("addressChip"), true));
    }

    // In a window taller than it is wide the information stands below the code and not beside it,
    // and the device name shrinks to 40 px.
    void receivePageStandsPanesByTheWindow()
    {
        QStringList opened;
        QrReceiveController controller(loopbackReceive(&opened));
        QmlTestView view({500, 700});
        QVERIFY(loadPageOver(view, QStringLiteral("QrReceivePage"), &controller));
        QVERIFY(waitUntil([&] { return !controller.address().isEmpty(); }));
        const QRectF qr = WindowDriver::sceneRect(view.get(QStringLiteral("qrPane")));
        const QRectF info = WindowDriver::sceneRect(view.get(QStringLiteral("infoPane")));
        // One pixel of overlap is allowed for positions that are not whole numbers.
        QVERIFY(info.top() >= qr.bottom() - 1);
        QCOMPARE(view.get(QStringLiteral("deviceName"))->property("font").value<QFont>().pixelSize(), 40);
        // a text that is no JSON object leaves the page where it is
        controller.openReceivedTransfer(QStringLiteral("not json"));
        QVERIFY(opened.isEmpty());
    }

    // The scan page without a camera: a picture file stands in; its code opens the send page
    // for a running receiver, and a code that names none says so and stays.
    void scanPageReadsAPicture()
    {
        TransferPeers peers(std::chrono::seconds(100), QStringLiteral("0"));
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("good.png"));
        const QString bad = dir.filePath(QStringLiteral("bad.png"));
        // The first picture leads to the receiver that is running for this test, the second to a
        // port where none is expected to answer.
        QVERIFY(pictureOf(peers.url()).save(good));
        QVERIFY(pictureOf(QStringLiteral("http://127.0.0.1:9")).save(bad));
        QList<QVariantMap> openedPages;
        // The lambda below refers to this variable, so giving it another path changes what the
        // next press of the button picks.
        QString nextPick = good;
        QrScanEnvironment env;
        // This source reads image files and has no camera behind it. That is why the page shows no
        // switch or torch button and says that scanning is unsupported.
        env.frameSource = [] { return std::make_unique<ImageFileFrameSource>(); };
        env.pickPicture = [&] { return nextPick; };
        env.openSender = [&](const QVariantMap& query) { openedPages << query; };
        QrScanController controller(env);
        QmlTestView view({1000, 600});
        QVERIFY(loadPageOver(view, QStringLiteral("QrScanPage"), &controller));
        QCOMPARE(view.get(QStringLiteral("scanResultText"))->property("text").toString(), QStringLiteral("Scanning QR Code..."));
        QVERIFY(!view.get(QStringLiteral("openButton"))->isEnabled());
        QVERIFY(!view.find(QStringLiteral("cameraSwitchButton"), true));
        QVERIFY(!view.find(QStringLiteral("torchButton"), true));
        QCOMPARE(view.get(QStringLiteral("scannerErrorMessage"))->property("text").toString(),
                 QStringLiteral("Scanning is unsupported on this device"));

        view.click(view.get(QStringLiteral("pickPictureButton")));
        // The picture is read after the click returns, so the test waits until the controller has
        // a result it can open.
        QVERIFY(waitUntil([&] { return controller.canOpen(); }));
        QCOMPARE(view.get(QStringLiteral("scanResultText"))->property("text").toString(), "Scan Result: " + peers.url());
        QVERIFY(!view.find(QStringLiteral("scannerErrorView"), true));
        view.click(view.get(QStringLiteral("openButton")));
        QVERIFY(waitUntil([&] { return !openedPages.isEmpty(); }));
        // All values of the query are text, isSender included: it is the string "true" and not a
        // bool.
        QCOMPARE(openedPages.first(), (QVariantMap{{"targetUrl", peers.url()}, {"targetName", "QuietRiver"}, {"isSender", "true"}}));

        nextPick = bad;
        view.click(view.get(QStringLiteral("pickPictureButton")));
        // The old result stays until the second picture has been read. Pressing "Open" before that
        // would open the first receiver again.
        QVERIFY(waitUntil([&] { return controller.resultText().endsWith(QStringLiteral(":9")); }));
        view.click(view.get(QStringLiteral("openButton")));
        // The whole list of notifications is searched because others may be in it. The receiver
        // has to be tried before the page can say that it failed, hence the longer wait.
        QVERIFY(waitUntil([] {
            const auto* list = ToastCenter::instance().notifications();
            for (int i = 0; i < list->rowCount(); ++i)
                if (list->data(list->index(i), NotificationList::MessageRole).toString().contains("Unable to perform this operation"))
                    return true;
            return QTest::currentTestFailed();
        }, 8000));
        // One page opened in all, the one from the first picture.
        QCOMPARE(openedPages.size(), 1);
    }

    // Sender: Custom API alone does not enable sending; two servers go in configured order
    // whatever the order of switching; the whole send reaches the receiver and closes the page.
    void dataTransferPageSends()
    {
        TransferPeers peers(std::chrono::seconds(100), QStringLiteral("0"));
        Pages pages;
        DataTransferController controller(pages.env());
        controller.setIsSender(true);
        controller.setTargetUrl(peers.url());
        controller.setTargetName(QStringLiteral("QuietRiver"));
        controller.sender().setPollIntervalMs(50);
        QmlTestView view({1000, 600});
        QVERIFY(loadPageOver(view, QStringLiteral("DataTransferPage"), &controller));
        QCOMPARE(view.get(QStringLiteral("pageTitle"))->property("text").toString(), QStringLiteral("Send Data"));
        QQuickItem* action = view.get(QStringLiteral("transferAction"));
        QCOMPARE(action->property("title").toString(), QStringLiteral("Send to QuietRiver"));
        // The Custom API switch takes effect, yet the action stays off: a transfer needs at least
        // one server.
        view.click(view.get(QStringLiteral("customApiTile")));
        QVERIFY(controller.includeCustomApi());
        QVERIFY(!action->isEnabled());
        // Each switch remakes the server rows: they are clicked where the next frame shows them.
        view.waitForFrame();
        // The second server is switched on before the first, the reverse of their configured
        // order, so the order in the payload cannot come from the clicks.
        view.click(view.get(QStringLiteral("transferServer_1")));
        view.waitForFrame();
        view.click(view.get(QStringLiteral("transferServer_0")));
        QVERIFY(action->isEnabled());
        // The payload is built here without sending it, to see the order of the servers: id 1
        // first, although it was switched on last.
        const QJsonObject payload = QJsonDocument::fromJson(controller.buildTransferPayload()).object();
        QVERIFY(payload.contains("customApi"));
        const QJsonArray servers = payload.value("servers").toArray();
        QCOMPARE(servers.size(), 2);
        QCOMPARE(servers.at(0).toObject().value("id").toString(), QStringLiteral("1"));
        QCOMPARE(servers.at(1).toObject().value("id").toString(), QStringLiteral("2"));

        view.click(action);
        // The receiver has a pending code once the sender's first poll has reached it, which shows
        // that the send is under way.
        QVERIFY(waitUntil([&] { return peers.receiver->pendingPeerCode().has_value(); }));
        QCOMPARE(action->property("title").toString(), QStringLiteral("Waiting for QuietRiver to receive..."));
        // The action is off during the attempt, so a second press cannot start another one.
        QVERIFY(!action->isEnabled());
        const QString digits = peers.receiver->pendingVerificationCode();
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("confirmDigits"), true) != nullptr; }));
        QCOMPARE(view.get(QStringLiteral("transferVerificationDigits"))->property("text").toString(),
                 digits.left(3) + " " + digits.mid(3));
        // both users say the digits match, the receiving one first
        peers.receiver->acceptTransfer(*peers.receiver->pendingPeerCode());
        // Waits until the receiver has noted that a code was accepted.
        QVERIFY(waitUntil([&] { return peers.receiver->handler().noCodeAccepted() == false; }));
        // At an interval of 50 ms this leaves time for several polls, so a sender that went ahead
        // on the receiver's word alone would have been caught by the next check.
        processEvents(200);
        QVERIFY(peers.decrypted.isEmpty());
        view.click(view.get(QStringLiteral("confirmDigits")));
        // The page closes only after the send has gone through, so the payload is already with the
        // receiver when this passes.
        QVERIFY(waitUntil([&] { return pages.closed == 1; }));
        QCOMPARE(peers.decrypted.size(), 1);
        const ReceivedTransfer received = ReceivedTransfer::read(peers.decrypted.first());
        // Reads the payload back as a receiving device would: both servers and the Custom API
        // settings have made the whole way.
        QCOMPARE(received.servers.size(), 2);
        QVERIFY(received.customApi.has_value());
    }

    // While it waits to be asked about, the send page says how the receiving device lists it:
    // its name and the address its requests come from.
    void theSendPageSaysHowTheReceiverListsIt_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("listed");
        QTest::newRow("en") << "en" << "The other device lists this one as %1 (127.0.0.1)";
        QTest::newRow("zh") << "zh" << "在对方设备上，本设备显示为 %1 (127.0.0.1)";
    }
    void theSendPageSaysHowTheReceiverListsIt()
    {
        QFETCH(QString, locale);
        QFETCH(QString, listed);
        setAppLocale(QLocale(locale));
        // This receiver answers as it is told. Waiting, with nothing revealed, it keeps the page
        // in the state before any digits are shown.
        FakeReceiver fake;
        fake.status = QStringLiteral("waiting");
        fake.reveal = FakeReceiver::Reveal::nothing;
        Pages pages;
        DataTransferController controller(pages.env());
        controller.setIsSender(true);
        controller.setTargetUrl(fake.url());
        controller.setTargetName(QStringLiteral("QuietRiver"));
        // One server has to be chosen, or the action would stay off.
        controller.setServerSelected(QStringLiteral("1"), true);
        controller.sender().setPollIntervalMs(50);
        QmlTestView view({1000, 600});
        QVERIFY(loadPageOver(view, QStringLiteral("DataTransferPage"), &controller));
        QVERIFY(!view.find(QStringLiteral("transferOwnDevice"), true));
        // Starts the attempt as a press on the action does, without needing the button's position.
        controller.act();
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("transferOwnDevice"), true) != nullptr; }));
        // The sender's name is not fixed by the test, so it is read from the sender and put into
        // the expected sentence.
        QCOMPARE(view.get(QStringLiteral("transferOwnDevice"))->property("text").toString(),
                 listed.arg(controller.sender().hello().friendlyName));
        // refused: the attempt ends, and the line with it
        fake.status = QStringLiteral("reject");
        // The next poll reads the refusal. The action coming back on marks the end of the attempt,
        // after which the line must be gone.
        QVERIFY(waitUntil([&] { return controller.actionEnabled(); }));
        QVERIFY(!view.find(QStringLiteral("transferOwnDevice"), true));
    }

    // A "receiver" that says idle at once (someone who answered the typed address) gets
    // nothing: the page shows the digits and waits for its user; "Cancel" sends nothing, and
    // only "Digits Match" lets the payload go.
    void theSendPageWaitsForItsUsersWordOnTheDigits_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("digits match") << true;
        QTest::newRow("cancel") << false;
    }
    void theSendPageWaitsForItsUsersWordOnTheDigits()
    {
        QFETCH(bool, confirm);
        // Left as it is made, this receiver answers idle from the first poll, without anyone
        // having accepted there.
        FakeReceiver fake;
        Pages pages;
        DataTransferController controller(pages.env());
        controller.setIsSender(true);
        controller.setTargetUrl(fake.url());
        controller.setTargetName(QStringLiteral("FakeFalcon"));
        controller.sender().setPollIntervalMs(20);
        controller.setServerSelected(QStringLiteral("1"), true);
        QmlTestView view({1000, 600});
        QVERIFY(loadPageOver(view, QStringLiteral("DataTransferPage"), &controller));
        view.click(view.get(QStringLiteral("transferAction")));
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("confirmDigits"), true) != nullptr; }));
        // The page parts the digits with a space, which is removed before they are compared with
        // those the receiver worked out for the last poll.
        QCOMPARE(view.get(QStringLiteral("transferVerificationDigits"))->property("text").toString().remove(' '), fake.digitsForLastPoll());
        // the poll has seen "idle"; still nothing goes
        QVERIFY(waitUntil([&] { return controller.sender().countdown() == 0; }));
        // Time for a payload sent too early to arrive, so that the count of 0 below means
        // something.
        processEvents(300);
        QCOMPARE(fake.posts(), 0);
        view.click(view.get(confirm ? QStringLiteral("confirmDigits") : QStringLiteral("cancelDigits")));
        if (confirm) {
            QVERIFY(waitUntil([&] { return pages.closed == 1; }));
            QCOMPARE(fake.posts(), 1);
            // The one post can also be opened at the other end, so it was meant for this
            // receiver's key.
            QVERIFY(fake.openedPost().has_value());
        } else {
            // After "Cancel" the page stays open and can be used for another attempt; the digits
            // are gone and nothing was posted, even a little later.
            QVERIFY(waitUntil([&] { return controller.actionEnabled(); }));
            processEvents(200);
            QCOMPARE(fake.posts(), 0);
            QCOMPARE(pages.closed, 0);
            QVERIFY(!view.find(QStringLiteral("transferVerification"), true));
        }
    }

    // Receiver: the switches start off, Save needs a server switched on, and only the
    // switched-on items are restored.
    void dataTransferPageSavesWhatIsSwitchedOn()
    {
        Pages pages;
        const QByteArray text = velorin::buildTransferPayload(CustomApiSettings{}, pages.configured, {"1", "2"});
        // Nobody calls setIsSender here, so the controller is a receiver, and the data it is given
        // fills the page.
        DataTransferController controller(pages.env());
        controller.setData(QString::fromUtf8(text));
        QmlTestView view({1000, 600});
        QVERIFY(loadPageOver(view, QStringLiteral("DataTransferPage"), &controller));
        QCOMPARE(view.get(QStringLiteral("pageTitle"))->property("text").toString(), QStringLiteral("Receive Data"));
        QQuickItem* action = view.get(QStringLiteral("transferAction"));
        QCOMPARE(action->property("title").toString(), QStringLiteral("Save"));
        // Nothing is switched on at first, so there is nothing to save.
        QVERIFY(!action->isEnabled());
        QVERIFY(view.find(QStringLiteral("customApiTile"), true));
        // what each server is: its address and user, never its password
        QCOMPARE(view.get(QStringLiteral("transferServer_0Subtitle"))->property("text").toString(), QStringLiteral("http://127.0.0.1:9/ · ann"));
        // The payload does hold the password, so all texts visible on the page are searched for
        // it, not just the server's subtitle.
        QVERIFY(!WindowDriver::visibleTexts(view.root()).join('\n').contains(QStringLiteral("s3cret")));
        // Only the second server is switched on; the first one and the Custom API stay off and
        // must be left alone.
        view.click(view.get(QStringLiteral("transferServer_1")));
        QVERIFY(action->isEnabled());
        view.click(action);
        // The servers are announced after they are restored, so once the count is 1 the record
        // below is complete.
        QVERIFY(waitUntil([&] { return pages.announced == 1; }));
        // One restore with one id: the first server was in the data but not switched on.
        QCOMPARE(pages.restored, (QList<QStringList>{{"2"}}));
        QVERIFY(pages.restoredApis.isEmpty());

        // an empty extra lists nothing
        controller.setData(QString());
        // New data replaces the old: with an empty text the rows and the Custom API tile both go.
        QVERIFY(controller.serverRows().isEmpty());
        QVERIFY(!view.find(QStringLiteral("customApiTile"), true));
    }

    // Pictures of the pages in both themes and languages; only when VELORIN_PAGE_SHOTS names a folder.
    void renderPages_data() { PageShots::addRows(); }
    void renderPages()
    {
        // Without a folder the test skips itself before it sets a language or opens a receiver.
        if (PageShots::folder().isEmpty())
            QSKIP("VELORIN_PAGE_SHOTS not set");
        setAppLocale(QLocale(QString::fromLatin1(PageShots::rowLocale())));
        const PageShots shots;
        for (const QSize size : {QSize(1000, 600), QSize(1920, 1080)}) {
            // The size goes into the file name, "_1000x600" for the first, so the sizes do not
            // overwrite each other's pictures.
            const QString suffix = QStringLiteral("_%1x%2").arg(size.width()).arg(size.height());
            QStringList opened;
            QrReceiveController controller(loopbackReceive(&opened));
            QmlTestView view(size);
            QVERIFY(loadPageOver(view, QStringLiteral("QrReceivePage"), &controller));
            // The page is loaded without the program's own window behind it, so the view gets the
            // theme's background colour.
            view.view().setColor(AppTheme::instance().background());
            QVERIFY(waitUntil([&] { return !controller.address().isEmpty(); }));
            QTest::qWait(300);
            QVERIFY(view.savePng(shots.path(QStringLiteral("qr_receive") + suffix)));
            TransferSender sender(helloNamed(QStringLiteral("BraveTiger"), QStringLiteral("999999")));
            sender.setPollIntervalMs(100);
            QVERIFY(runTask(sender.requestPairingCode(controller.address())));
            // The limit is 3 here and 120 in the tests above: nobody accepts, and this poll is
            // meant to run out by itself.
            Running<DataTransferState> poll(sender.pollPairingCode(controller.address(), 3));
            QVERIFY(waitUntil([&] { return controller.consentShown(); }));
            // other devices poll meanwhile: they wait their turn
            pollFromAnotherDevice(controller.receiver()->handler());
            // With the device before it and the one after it, three wait in line while the first
            // sender is asked about.
            pollFromAnotherDevice(controller.receiver()->handler(), QStringLiteral("127.0.0.3"), QStringLiteral("QuietRiver"));
            pollFromAnotherDevice(controller.receiver()->handler(), QStringLiteral("127.0.0.4"), QStringLiteral("GentleMaple"));
            QTest::qWait(400);
            QVERIFY(view.savePng(shots.path(QStringLiteral("qr_receive_consent") + suffix)));
            // The sender has stopped polling before it is refused, so no further request of its
            // own changes the page while the last picture is taken.
            QVERIFY(waitUntil([&] { return poll.result.has_value(); }, 10000));
            // refused: the page says it was turned away, and who waits
            controller.receiver()->rejectTransfer();
            QTest::qWait(400);
            QVERIFY(view.savePng(shots.path(QStringLiteral("qr_receive_line") + suffix)));
        }
        for (const QSize size : {QSize(1000, 600), QSize(1920, 1080)}) {
            const QString suffix = QStringLiteral("_%1x%2").arg(size.width()).arg(size.height());
            QTemporaryDir dir;
            const QString file = dir.filePath(QStringLiteral("code.png"));
            QVERIFY(pictureOf(QStringLiteral("http://192.168.1.20:40123")).save(file));
            QrScanEnvironment env;
            env.frameSource = [] { return std::make_unique<ImageFileFrameSource>(); };
            // Nothing is opened from these pictures. The file is loaded directly through the
            // controller, so no way to pick one is set either.
            env.openSender = [](const QVariantMap&) {};
            QrScanController controller(env);
            QmlTestView view(size);
            QVERIFY(loadPageOver(view, QStringLiteral("QrScanPage"), &controller));
            view.view().setColor(AppTheme::instance().background());
            QTest::qWait(300);
            QVERIFY(view.savePng(shots.path(QStringLiteral("qr_scan_empty") + suffix)));
            // Returns whether a code was found in the file; the picture after it would otherwise
            // show the empty page again.
            QVERIFY(controller.loadPicture(file));
            QTest::qWait(400);
            QVERIFY(view.savePng(shots.path(QStringLiteral("qr_scan_result") + suffix)));
        }
        {
            Pages pages;
            DataTransferController controller(pages.env());
            controller.setIsSender(true);
            controller.setTargetName(QStringLiteral("QuietRiver"));
            // With a server chosen before the page is built, the first picture shows the action
            // ready to press.
            controller.setServerSelected(QStringLiteral("2"), true);
            QmlTestView view({1000, 600});
            QVERIFY(loadPageOver(view, QStringLiteral("DataTransferPage"), &controller));
            view.view().setColor(AppTheme::instance().background());
            QTest::qWait(300);
            QVERIFY(view.savePng(shots.path(QStringLiteral("data_transfer_send"))));
            {
                // waiting to be asked about: how the other device lists this one
                FakeReceiver unanswered;
                // The receiver neither answers nor reveals digits, which holds the page at the
                // line about how the other device lists this one.
                unanswered.status = QStringLiteral("waiting");
                unanswered.reveal = FakeReceiver::Reveal::nothing;
                controller.setTargetUrl(unanswered.url());
                controller.sender().setPollIntervalMs(200);
                controller.act();
                QVERIFY(waitUntil([&] { return !controller.ownDeviceText().isEmpty(); }));
                QTest::qWait(300);
                QVERIFY(view.savePng(shots.path(QStringLiteral("data_transfer_waiting"))));
                unanswered.status = QStringLiteral("reject");
                // The refusal ends the attempt before this receiver goes out of scope, so the
                // controller is free for the next one and no longer polls it.
                QVERIFY(waitUntil([&] { return controller.actionEnabled(); }));
            }
            FakeReceiver fake;
            // Still waiting, but this receiver reveals its part of the digits, so the page goes on
            // to show them for confirming.
            fake.status = QStringLiteral("waiting");
            controller.setTargetUrl(fake.url());
            controller.sender().setPollIntervalMs(200);
            controller.act();
            QVERIFY(waitUntil([&] { return controller.confirmShown(); }));
            QTest::qWait(300);
            QVERIFY(view.savePng(shots.path(QStringLiteral("data_transfer_confirm"))));
            // Cancelling ends the attempt while the receiver still exists; it is declared after
            // the controller and so would be destroyed before it.
            controller.cancelDigits();
            QVERIFY(waitUntil([&] { return controller.actionEnabled(); }));
        }
        {
            QrReceiveController controller(noLanReceive());
            QmlTestView view({1000, 600});
            QVERIFY(loadPageOver(view, QStringLiteral("QrReceivePage"), &controller));
            view.view().setColor(AppTheme::instance().background());
            QTest::qWait(300);
            QVERIFY(view.savePng(shots.path(QStringLiteral("qr_receive_no_lan"))));
        }
        {
            Pages pages;
            DataTransferController controller(pages.env());
            // The data holds both servers and the Custom API settings, so the picture shows the
            // full receiving page with its switches off.
            controller.setData(QString::fromUtf8(velorin::buildTransferPayload(CustomApiSettings{}, pages.configured, {"1", "2"})));
            QmlTestView view({1000, 600});
            QVERIFY(loadPageOver(view, QStringLiteral("DataTransferPage"), &controller));
            view.view().setColor(AppTheme::instance().background());
            QTest::qWait(300);
            QVERIFY(view.savePng(shots.path(QStringLiteral("data_transfer_receive"))));
        }
    }
};

// The test class is declared in this source file, so the output of moc for it has to be included
// after the class.
QTEST_MAIN(TestTransferPages)
#include "tst_transfer_pages.moc"
