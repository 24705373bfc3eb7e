#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

namespace velorin {

// One program per profile, as desktop players run: the first start holds a lock file in the
// profile and listens on a local socket; a later start on the same profile asks the first to
// show its window and ends.
//
// The socket lies in a folder only this user can write (the session's runtime folder, else
// one in the profile), and each end checks that the other runs as this user: a socket that
// another user made is neither handed over to nor listened beside.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `profileFolder` holds the lock; the socket's name is derived from it.
    explicit SingleInstance(const QString& profileFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        ours,        // this process is the profile's program and now listens for later starts
        handedOver,  // another one runs and was asked to show its window
        unanswered,  // another one holds the lock but did not answer
    };
    Claim claim();

    // The local socket's path for a profile folder; empty when no folder of this user's own
    // could hold it.
    static QString socketPath(const QString& profileFolder);

signals:
    // A later start on this profile asked for the window.
    void activationRequested();

private:
    bool askRunningToActivate() const;
    void listen();

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};

} // namespace velorin
