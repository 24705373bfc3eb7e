#pragma once

#include "base/event_bus.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// The settings home: five settings edited in place (stored at once), the sleep timer, and the
// entries of every other settings page.
class SettingsHomeController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(bool offlineMode READ offlineMode NOTIFY changed)
    Q_PROPERTY(bool cacheWhenPlaying READ cacheWhenPlaying NOTIFY changed)
    Q_PROPERTY(QString cacheSizeText READ cacheSizeText NOTIFY changed)
    // { label, value, current } for 2, 4, … 128 GB.
    Q_PROPERTY(QVariantList cacheSizeOptions READ cacheSizeOptions NOTIFY changed)
    Q_PROPERTY(bool loopPlayback READ loopPlayback NOTIFY changed)
    Q_PROPERTY(bool playWhenLaunched READ playWhenLaunched NOTIFY changed)
    Q_PROPERTY(QString sleepTimerText READ sleepTimerText NOTIFY sleepTimerChanged)
    Q_PROPERTY(bool sleepTimerRunning READ sleepTimerRunning NOTIFY sleepTimerChanged)
    Q_PROPERTY(bool showReplayGain READ showReplayGain NOTIFY changed)
    Q_PROPERTY(bool tvMode READ tvMode NOTIFY changed)
public:
    explicit SettingsHomeController(QObject* parent = nullptr);

    static QVariantMap texts();
    bool offlineMode() const;
    bool cacheWhenPlaying() const;
    QString cacheSizeText() const;
    QVariantList cacheSizeOptions() const;
    bool loopPlayback() const;
    bool playWhenLaunched() const;
    QString sleepTimerText() const;
    bool sleepTimerRunning() const;
    bool showReplayGain() const;
    bool tvMode() const;

    Q_INVOKABLE void setOfflineMode(bool on);
    Q_INVOKABLE void setCacheWhenPlaying(bool on);
    Q_INVOKABLE void chooseCacheSize(int gigabytes);
    Q_INVOKABLE void setLoopPlayback(bool on);
    Q_INVOKABLE void setPlayWhenLaunched(bool on);
    // Pushes a settings page.
    Q_INVOKABLE void open(const QString& location);
    // Cancels the running sleep timer and says so.
    Q_INVOKABLE void cancelSleepTimer();
    // Re-reads the records (after a page above this one changed them).
    Q_INVOKABLE void refresh();

signals:
    void changed();
    void sleepTimerChanged();

private:
    Subscription m_tick;
};

// The sizes the cache-size menu offers: 2 to the power 1 … 7 gigabytes.
QList<int> cacheSizeChoices();
// Whether the replay-gain entry is shown for a server kind ("navidrome", "audioStation", "plex").
bool serverKindHasReplayGain(const QString& kind);

} // namespace velorin
