#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>
#include <unordered_map>

class QTimer;

namespace velorin {

// Whether the first path segment of a request target is, whole, the proxy's token; compared
// in constant time.
bool hasProxyToken(const QByteArray& target, const QByteArray& token);
// A request target as it may be logged: its first path segment, where the token stands, masked.
QByteArray withoutProxyToken(const QByteArray& target);

// The proxy's door. Every local process can open connections to the proxy's port, so a
// connection earns a serving slot (and the thread that comes with it) only once its whole
// request head is in and its first path segment is the proxy's token. Until then it waits
// here: a descriptor and a few bytes on the loop, no thread. The token is judged only once
// the head is complete, and every wrong one gets the same answer. A head that is not complete
// within `headTimeoutMs` is dropped without an answer; past `maxWaiting` waiting connections
// the one that has waited longest goes, so a flood of slow connections cannot keep a
// player's request out. A refused connection waits here too, until its caller has read the
// answer and hung up (for a second at most).
class ProxyGate : public QObject {
    Q_OBJECT
public:
    struct Options {
        QByteArray token;
        int headTimeoutMs = 3000;
        int maxWaiting = 256;
        qsizetype maxHeadBytes = 16 * 1024;
    };

    explicit ProxyGate(Options options, QObject* parent = nullptr);
    ~ProxyGate() override;

    // Takes over `descriptor`, a just-accepted TCP socket.
    void admit(qintptr descriptor);
    // Connections whose head is still awaited, or whose caller is still to hang up on an answer.
    int waiting() const { return int(m_waiting.size()); }

    // Whether a serving slot is free now; without one a passed head is answered 503.
    std::function<bool()> hasRoom;
    // A connection with its whole head (and any bytes after it) and the right token; the
    // receiver owns the descriptor from here on.
    std::function<void(qintptr descriptor, QByteArray received)> passed;
    // Called once per connection refused for a wrong or missing token.
    std::function<void()> refused;

private:
    struct Waiting;
    enum class Verdict { incomplete, pass, wrongToken, invalid, tooLarge };

    void onReadable(int fd);
    void onTimeout();
    Verdict judge(const QByteArray& bytes) const;
    void answerAndClose(int fd, const char* answer);
    // Reads and drops what an answered caller still sends; closes once it hangs up.
    void drain(int fd);
    void drop(int fd);
    void dropOldest();

    Options m_options;
    std::unordered_map<int, Waiting*> m_waiting;
    quint64 m_admitted = 0;
    QTimer* m_sweep = nullptr;
};

} // namespace velorin
