#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace velorin::test {

// Runs a command to its end (at most 30 s); its exit code, -1 when it did not end. On failure
// `error` names the command and what it printed.
int runCommand(const QStringList& command, QString* error = nullptr);

// Two network namespaces the test makes, joined by a veth pair: the servers' one (kServerAddress)
// and a host's one (kHostAddress), where the program runs. The host reaches the servers' network
// by its own link only: it has no default route until the test gives it one. Each is named
// after this process (VELORIN_NETNS_TAG, "vl" when unset, in front) and goes with the object.
class NetworkNamespaces {
public:
    static constexpr const char* kServerAddress = "10.62.0.1";
    static constexpr const char* kHostAddress = "10.62.0.2";

    NetworkNamespaces();
    ~NetworkNamespaces();
    NetworkNamespaces(const NetworkNamespaces&) = delete;
    NetworkNamespaces& operator=(const NetworkNamespaces&) = delete;

    // Empty on success, else why not (no ip command, not root, …).
    QString create();
    void remove();

    // The host's link up or down, as a cable or a Wi-Fi connection comes and goes.
    bool setHostLink(bool up, QString* error = nullptr);
    // A default route through the servers' side, as a network that leads out gives.
    bool addHostDefaultRoute(QString* error = nullptr);
    // `ip` arguments that run `command` in a namespace.
    static QStringList execIn(const QString& ns, const QStringList& command);

    // The names in one text, for a process started inside, which adopts them without
    // removing them when it ends; null for a text that names none.
    QString names() const;
    static std::unique_ptr<NetworkNamespaces> adopt(const QString& names);

    QString serverNs;
    QString hostNs;
    QString serverIf;
    QString hostIf;

private:
    bool m_created = false;
};

} // namespace velorin::test
