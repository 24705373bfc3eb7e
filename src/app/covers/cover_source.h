#pragma once

#include "app/covers/cover_request.h"
#include "base/event_bus.h"
#include "base/steady_clock.h"

#include <QCoro/QCoroTask>

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velorin {

// The state behind the CoverImage control: which picture it shows and whether it is loading.
// Give it an item (coverType "song", "album" or "artist", itemId, and what else the item has) or
// a picture address (`source`: a file path, file:// or http(s) URL). It resolves the cover once,
// again when the item id changes, and again after a server connection ends while it has none.
// `imageSource` is what an Image shows ("" while there is no picture).
class CoverSource : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString coverType READ coverType WRITE setCoverType NOTIFY requestChanged)
    Q_PROPERTY(QString itemId READ itemId WRITE setItemId NOTIFY requestChanged)
    Q_PROPERTY(QString coverArtId READ coverArtId WRITE setCoverArtId NOTIFY requestChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY requestChanged)
    Q_PROPERTY(QString album READ album WRITE setAlbum NOTIFY requestChanged)
    Q_PROPERTY(QString artist READ artist WRITE setArtist NOTIFY requestChanged)
    Q_PROPERTY(QString serverId READ serverId WRITE setServerId NOTIFY requestChanged)
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY requestChanged)
    Q_PROPERTY(bool lazy READ lazy WRITE setLazy NOTIFY lazyChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString file READ file NOTIFY stateChanged)
    Q_PROPERTY(bool hasFile READ hasFile NOTIFY stateChanged)
    Q_PROPERTY(QString imageSource READ imageSource NOTIFY stateChanged)
public:
    explicit CoverSource(QObject* parent = nullptr);
    ~CoverSource() override;

    QString coverType() const;
    void setCoverType(const QString& type);
    QString itemId() const { return m_request.id; }
    void setItemId(const QString& id);
    QString coverArtId() const { return m_request.coverArtId; }
    void setCoverArtId(const QString& id);
    QString title() const { return m_request.title; }
    void setTitle(const QString& title);
    QString album() const { return m_request.album; }
    void setAlbum(const QString& album);
    QString artist() const { return m_request.artist; }
    void setArtist(const QString& artist);
    QString serverId() const { return m_serverId; }
    void setServerId(const QString& id);
    QString source() const { return m_source; }
    void setSource(const QString& source);
    bool lazy() const { return m_lazy; }
    void setLazy(bool lazy);

    bool loading() const { return m_loading; }
    QString file() const { return m_file.value_or(QString()); }
    bool hasFile() const { return m_file.has_value(); }
    QString imageSource() const;

    // Resolves again; `force` drops the cached picture first.
    Q_INVOKABLE void reload(bool force = false);

    // The request this control resolves (the server looked up by its id).
    CoverRequest request() const;

    // Forgets the files remembered for requests (tests; a server's removal).
    static void forgetResolved();
    // The clock a lazy control's wait follows (tests move it by hand); null: the system's.
    static void useClock(const SteadyClock* clock);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void requestChanged();
    void lazyChanged();
    void stateChanged();
    // A picture file came for the current request.
    void coverLoaded(const QString& file);

private:
    void changed();
    void schedule();
    void startDue();
    void load(bool force);
    QCoro::Task<> run(bool force);
    QString identity() const;

    CoverRequest m_request;
    QString m_serverId;
    QString m_source;
    bool m_lazy = false;
    bool m_complete = false;
    bool m_requested = false;
    bool m_loading = false;
    bool m_pendingForce = false;
    std::optional<QString> m_file;
    QString m_loadedIdentity;
    QTimer m_start;
    // A lazy control asks no earlier than this, by the covers' clock.
    std::optional<std::chrono::milliseconds> m_startAt;
    Subscription m_connected;
};

} // namespace velorin
