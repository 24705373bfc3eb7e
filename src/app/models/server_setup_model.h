#pragma once

#include <QObject>
#include <QString>

namespace velorin {

// Whether the server kind chooser covers the main window.
class ServerSetupModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showSetup READ showSetup WRITE setShowSetup NOTIFY changed)
    // A server exists already: the page offers "Cancel" and its button reads "Add".
    Q_PROPERTY(bool cancellable READ cancellable WRITE setCancellable NOTIFY changed)
public:
    // Starts shown when no server is configured.
    explicit ServerSetupModel(bool hasServers, QObject* parent = nullptr);

    bool showSetup() const { return m_showSetup; }
    // Notifies on every call, as the callers expect a redraw.
    void setShowSetup(bool show);
    bool cancellable() const { return m_cancellable; }
    void setCancellable(bool cancellable);
    // "Add" on the library pages: shown, with "Cancel".
    void openForAnotherServer();

    // A library that stayed on this computer, offered after the settings were lost: the
    // chooser opens on its kind, and the server signed in next takes the library's id.
    Q_INVOKABLE void signInToLibrary(const QString& serverId, int kind);
    // The id and kind (its index in MusicServerType) of that library; empty and -1 when none.
    QString adoptedServerId() const { return m_adoptedServerId; }
    int adoptedKind() const { return m_adoptedKind; }
    void clearAdoption();

signals:
    void changed();

private:
    bool m_showSetup;
    bool m_cancellable = false;
    QString m_adoptedServerId;
    int m_adoptedKind = -1;
};

// Whether the stored server map holds any server.
bool hasConfiguredServers();

} // namespace velorin
