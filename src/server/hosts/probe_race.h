#pragma once

#include <QObject>
#include <QTimer>

#include <optional>

namespace velorin {

// The result of probing one host: its position in the probed list and whether it answered 200.
struct HostProbeResult {
    int index = -1;
    bool reachable = false;
};

// The parallel probes of one host selection: the first decision wins, every later result is
// dropped. When no probe has answered by the deadline the race ends unreachable.
class ProbeRace : public QObject {
    Q_OBJECT
public:
    explicit ProbeRace(int deadlineMs);

    const std::optional<HostProbeResult>& result() const { return m_result; }
    // Only the first call counts.
    void decide(HostProbeResult result);

signals:
    void decided();

private:
    QTimer m_deadline;
    std::optional<HostProbeResult> m_result;
};

} // namespace velorin
