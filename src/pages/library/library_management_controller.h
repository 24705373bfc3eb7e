#pragma once

#include "base/event_bus.h"
#include "database/section_counts.h"
#include "server/config/server_config.h"

#include <QCoro/QCoroTask>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace velorin {

class MusicServiceConfig;
class ServerSetupModel;

// One server's management page: its kind, version and totals, making it current, its section,
// alias, password and connection lines, "Sync Now", "Direct Mode" and its removal.
// "Sync Now" and "Direct Mode" act on the page's own server.
class LibraryManagementController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString serverId READ serverId WRITE setServerId NOTIFY changed)
    Q_PROPERTY(QObject* setup READ setupObject WRITE setSetupObject NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(bool hasServer READ hasServer NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // The mark of the server's kind; empty when the id is not stored.
    Q_PROPERTY(QUrl kindLogo READ kindLogo NOTIFY changed)
    Q_PROPERTY(QString serverHeader READ serverHeader NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString songCount READ songCount NOTIFY changed)
    Q_PROPERTY(QString albumCount READ albumCount NOTIFY changed)
    Q_PROPERTY(QString artistCount READ artistCount NOTIFY changed)
    Q_PROPERTY(QString playlistCount READ playlistCount NOTIFY changed)
    Q_PROPERTY(bool showUse READ showUse NOTIFY changed)
    Q_PROPERTY(QString username READ username NOTIFY changed)
    Q_PROPERTY(bool showSync READ showSync NOTIFY changed)
    Q_PROPERTY(bool syncRunning READ syncRunning NOTIFY changed)
    Q_PROPERTY(QString syncProgress READ syncProgress NOTIFY changed)
    Q_PROPERTY(bool directMode READ directMode NOTIFY changed)
    Q_PROPERTY(bool showSection READ showSection NOTIFY changed)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    Q_PROPERTY(QString sectionTitle READ sectionTitle NOTIFY changed)
    Q_PROPERTY(QString alias READ alias NOTIFY changed)
    Q_PROPERTY(QString serverUrl READ serverUrl NOTIFY changed)

public:
    explicit LibraryManagementController(QObject* parent = nullptr);
    ~LibraryManagementController() override;

    QString serverId() const { return m_id; }
    void setServerId(const QString& id);
    QObject* setupObject() const { return m_setup; }
    void setSetupObject(QObject* setup) { m_setup = setup; emit changed(); }
    // The process's configuration unless set (tests).
    void setConfiguration(MusicServiceConfig* config) { m_config = config; setServerId(m_id); }

    QVariantMap texts() const { return m_texts; }
    bool hasServer() const { return bool(m_server); }
    QString title() const;
    QUrl kindLogo() const;
    QString serverHeader() const;
    bool busy() const { return m_busy; }
    QString songCount() const;
    // The server's counts; where it gives none, the mirror's.
    QString albumCount() const;
    QString artistCount() const;
    QString playlistCount() const;
    bool showUse() const;
    QString username() const;
    bool showSync() const;
    bool syncRunning() const;
    QString syncProgress() const { return syncRunning() ? m_syncProgress : QString(); }
    bool directMode() const { return m_server && m_server->directMode; }
    bool showSection() const;
    QVariantList sections() const;
    QString sectionTitle() const;
    QString alias() const;
    QString serverUrl() const;

    // The counts, asked of the server; without `force` only while a total is unknown. Never for Subsonic.
    Q_INVOKABLE void refresh(bool force = false);
    QCoro::Task<> refreshServerInfo(bool force = false);
    Q_INVOKABLE void useServer();
    QCoro::Task<> useServerTask();
    Q_INVOKABLE void switchSection(const QString& key);
    QCoro::Task<> switchSectionTask(QString key);
    // Saves the page's server's flag; switching it off offers a synchronisation.
    Q_INVOKABLE void setDirectMode(bool on);
    Q_INVOKABLE void syncNow();
    // Asks first; a confirmed removal deletes the server's rows and configuration.
    Q_INVOKABLE void deleteLibrary();
    QCoro::Task<bool> removeServer();
    Q_INVOKABLE void copyUsername();
    Q_INVOKABLE void openAlias();
    Q_INVOKABLE void openPassword();
    Q_INVOKABLE void openHosts();
    Q_INVOKABLE void openList();
    Q_INVOKABLE void add();

signals:
    void changed();

private:
    MusicServiceConfig* configuration() const;
    ServerSetupModel* setup() const;
    bool isCurrent() const;
    static QString countText(const std::optional<qint64>& n);
    QCoro::Task<> decideSyncAndOfferHome(QString sectionKey);
    QCoro::Task<> refreshMirrorCounts();
    // The server's count, else the mirror's, else "Unknown".
    QString countOrMirror(const std::optional<qint64>& server, qint64 SectionCounts::*mirrored) const;
    QCoro::Task<> confirm(QString message, bool danger, std::function<void()> onConfirm);
    void resetPlayback(bool awaitPause);

    QString m_id;
    std::shared_ptr<ServerConfig> m_server;
    MusicServiceConfig* m_config = nullptr;
    QPointer<QObject> m_setup;
    QVariantMap m_texts;
    bool m_busy = false;
    std::optional<qint64> m_albums;
    std::optional<qint64> m_artists;
    std::optional<qint64> m_playlists;
    std::optional<SectionCounts> m_mirror;
    QString m_syncProgress;
    Subscription m_tasks;
    Subscription m_hosts;
    Subscription m_saved;
};

} // namespace velorin
