#pragma once

#include "base/event_bus.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velorin {

class MusicServiceConfig;

// The library list: every stored server in stored order, the current one marked "Using".
// Redraws after every save of the configuration.
class LibraryListController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString addText READ addText CONSTANT)
    // Each { id, title, subtitle (address · user), logo (the mark of its kind), using }.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QObject* setup READ setup WRITE setSetup NOTIFY changed)
public:
    // `config`: the process's configuration when null.
    explicit LibraryListController(QObject* parent = nullptr);

    static QString title();
    static QString addText();
    QVariantList rows() const;
    QObject* setup() const { return m_setup; }
    void setSetup(QObject* setup);
    void setConfiguration(MusicServiceConfig* config) { m_config = config; emit changed(); }

    // The management page of the server.
    Q_INVOKABLE void open(const QString& serverId);
    // "Add": the sign-in page over the main window, with "Cancel".
    Q_INVOKABLE void add();

signals:
    void changed();

private:
    MusicServiceConfig* configuration() const;

    MusicServiceConfig* m_config = nullptr;
    QPointer<QObject> m_setup;
    Subscription m_saved;
};

// The "Using" text and the name a server is listed under: its alias, else its kind.
QString serverListTitle(const class ServerConfig& server);
// The line under that name that tells servers of one kind apart: its address (host and port of
// the main line, or the QuickConnect ID) and its user, "nas.lan:4533 · ann".
QString serverListSubtitle(const class ServerConfig& server);

} // namespace velorin
