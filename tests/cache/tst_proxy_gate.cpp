#include "cache/proxy_gate.h"
#include "support/run_task.h"

#include <QTimer>
#include <QtTest>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

using namespace velorin;

namespace {

// One end of a connected pair; the gate takes the other as an accepted connection.
struct Caller {
    int fd = -1;
    int gateSide = -1;
    Caller()
    {
        int pair[2] = {-1, -1};
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0) {
            fd = pair[0];
            gateSide = pair[1];
        }
    }
    ~Caller()
    {
        if (fd >= 0)
            ::close(fd);
    }
    void send(const QByteArray& bytes) const { QCOMPARE(::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL), ssize_t(bytes.size())); }
    void hangUp()
    {
        ::close(fd);
        fd = -1;
    }
};

bool sweeping(const ProxyGate& gate)
{
    const auto timers = gate.findChildren<QTimer*>();
    return std::any_of(timers.begin(), timers.end(), [](const QTimer* t) { return t->isActive(); });
}

} // namespace

class TestProxyGate : public QObject {
    Q_OBJECT

private slots:
    // The gate times out heads on the interface's loop; once no connection waits it has
    // nothing to time out, and the loop is left asleep for as long as the streams play.
    void theLoopIsWokenOnlyWhileAConnectionWaits_data()
    {
        QTest::addColumn<QByteArray>("first");      // what the first caller sends; "-" hangs up
        QTest::addColumn<bool>("secondStillWaits"); // a second caller that sent half a head
        QTest::addColumn<bool>("sweepsAfter");
        const QByteArray head = "GET /tok/rest/stream.view?id=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        QTest::newRow("passed") << head << false << false;
        QTest::newRow("wrong token") << QByteArray("GET /other/x HTTP/1.1\r\n\r\n") << false << false;
        QTest::newRow("not HTTP") << QByteArray("HELLO\r\n\r\n") << false << false;
        QTest::newRow("hung up") << QByteArray("-") << false << false;
        QTest::newRow("passed, another still waits") << head << true << true;
    }
    void theLoopIsWokenOnlyWhileAConnectionWaits()
    {
        QFETCH(QByteArray, first);
        QFETCH(bool, secondStillWaits);
        QFETCH(bool, sweepsAfter);
        ProxyGate gate({"tok", 60000, 16});
        std::vector<int> passed;
        gate.passed = [&](qintptr fd, const QByteArray&) { passed.push_back(int(fd)); };
        gate.hasRoom = [] { return true; };

        Caller a;
        Caller b;
        QVERIFY(a.fd >= 0 && b.fd >= 0);
        gate.admit(a.gateSide);
        if (secondStillWaits) {
            gate.admit(b.gateSide);
            b.send("GET /tok/rest/stream");
        } else {
            ::close(b.gateSide);
        }
        QVERIFY(sweeping(gate));
        if (first == "-")
            a.hangUp();
        else
            a.send(first);
        QVERIFY(test::waitUntil([&] { return gate.waiting() == (secondStillWaits ? 1 : 0); }, 5000));
        QCOMPARE(sweeping(gate), sweepsAfter);
        for (int fd : passed)
            ::close(fd);
    }
};

QTEST_GUILESS_MAIN(TestProxyGate)
#include "tst_proxy_gate.moc"
