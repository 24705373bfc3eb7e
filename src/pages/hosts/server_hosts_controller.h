#pragma once

#include "base/event_bus.h"
#include "server/config/host_info.h"
#include "server/config/server_config.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velorin {

class MusicServiceConfig;

// The connection lines of one server: the main line first, then the backup lines. Lines the
// user entered can be edited and deleted; every line can be dragged to a new place and tapped
// to move the client onto it. The page's order becomes the server's when a drag ends.
class ServerHostsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString serverId READ serverId WRITE setServerId NOTIFY changed)
    // Each { key, url, label, inUse, canModify, canDelete }.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
public:
    explicit ServerHostsController(QObject* parent = nullptr);

    QString serverId() const { return m_id; }
    void setServerId(const QString& id);
    void setConfiguration(MusicServiceConfig* config) { m_config = config; setServerId(m_id); }
    QVariantList entries() const;
    QVariantMap texts() const;

    // Each answers whether it changed something.
    Q_INVOKABLE bool addHost(const QString& url);
    Q_INVOKABLE bool editHost(const QString& oldUrl, const QString& newUrl);
    Q_INVOKABLE bool deleteHost(const QString& url);
    Q_INVOKABLE bool moveHostEntry(const QString& draggedKey, const QString& targetKey);
    Q_INVOKABLE void finishHostReorder(const QString& draggedKey);
    // The edit page's action: the typed text as a base URL, added or put in place of `oldUrl`.
    // False (and the "Add failed" toast) when nothing changed.
    Q_INVOKABLE bool submitHost(const QString& text, const QString& oldUrl);
    // Delete from the row menu, with its toast.
    Q_INVOKABLE void deleteWithToast(const QString& url);
    // A tap on a line: the client probes it and moves onto it; "Connect Failed" when it does not answer.
    Q_INVOKABLE void switchHost(const QString& url);
    QCoro::Task<bool> switchHostTask(QString url);
    Q_INVOKABLE void openAdd();
    Q_INVOKABLE void openEdit(const QString& url);

signals:
    void changed();

private:
    struct Entry {
        QString key;
        HostInfo host;
    };
    void reload();
    void store();
    QString currentUrl() const;

    MusicServiceConfig* m_config = nullptr;
    QString m_id;
    std::shared_ptr<ServerConfig> m_server;
    QList<Entry> m_entries;
    Subscription m_hostChanged;
};

} // namespace velorin
