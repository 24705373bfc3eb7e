#pragma once

#include "server/config/server_config.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velorin {

class MusicServiceConfig;

// The alias page and the password page of one server (`mode` "alias" or "password").
// Alias: trimmed, a blank one removes the alias. Password: stored only after a copy of the
// server signed in with it.
class LibraryCredentialController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString serverId READ serverId WRITE setServerId NOTIFY changed)
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY changed)
    Q_PROPERTY(QString note READ note NOTIFY changed)
    Q_PROPERTY(QString saveText READ saveText CONSTANT)
    Q_PROPERTY(QString initialText READ initialText NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    explicit LibraryCredentialController(QObject* parent = nullptr);

    QString serverId() const { return m_id; }
    void setServerId(const QString& id);
    QString mode() const { return m_password ? QStringLiteral("password") : QStringLiteral("alias"); }
    void setMode(const QString& mode);
    void setConfiguration(MusicServiceConfig* config) { m_config = config; setServerId(m_id); }

    QString title() const;
    QString placeholder() const;
    QString note() const;
    static QString saveText();
    QString initialText() const;
    bool busy() const { return m_busy; }

    Q_INVOKABLE void save(const QString& text);

signals:
    void changed();

private:
    MusicServiceConfig* m_config = nullptr;
    QString m_id;
    std::shared_ptr<ServerConfig> m_server;
    bool m_password = false;
    bool m_busy = false;
};

} // namespace velorin
