/*
 * Declares the two D-Bus faces of one service object; their properties, slots and signals are what
 * Qt exports, so the capitalised names are the wire names and cannot be restyled. Neither adaptor
 * stores playback state: values are fixed here or fetched when asked, and commands are passed on
 * through the service.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

namespace velorin {

class MprisService;

// org.mpris.MediaPlayer2: who the player is.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    // `object` becomes the QObject parent. Qt finds adaptors among the children of the registered
    // object, and the parent deletes them.
    MprisRootAdaptor(MprisService& service, QObject* object);

    // Goes with the empty Quit() below: clients are told not to offer quitting, and a call made
    // anyway does nothing.
    bool canQuit() const { return false; }
    bool canRaise() const { return true; }
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Velorin"); }
    QString desktopEntry() const { return QStringLiteral("org.velorin.Velorin"); }
    // Both lists are empty, in keeping with the absent OpenUri: no kind of address or file is
    // offered.
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }

public slots:
    void Raise();
    void Quit() {}

private:
    MprisService& m_service;
};

// org.mpris.MediaPlayer2.Player: state and transport. OpenUri is left out on purpose: the
// player plays only the songs of the user's servers.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(bool Shuffle READ shuffle WRITE setShuffle)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double MinimumRate READ minimumRate)
    Q_PROPERTY(double MaximumRate READ maximumRate)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    MprisPlayerAdaptor(MprisService& service, QObject* object);

    QString playbackStatus() const;
    QString loopStatus() const;
    void setLoopStatus(const QString& status);
    double rate() const;
    // A rate outside the range is refused; 0.0 pauses, as the interface asks.
    void setRate(double rate);
    bool shuffle() const;
    void setShuffle(bool on);
    QVariantMap metadata() const;
    double volume() const;
    void setVolume(double volume);
    // In microseconds, as MPRIS counts; the bridge works in milliseconds.
    qlonglong position() const;
    double minimumRate() const;
    double maximumRate() const;
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canPlay() const;
    bool canPause() const;
    bool canSeek() const;
    // MPRIS clients take false here to mean that no control works at all, whatever the other Can…
    // properties say.
    bool canControl() const { return true; }

public slots:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    // The offset is relative and may be negative, whereas SetPosition() takes an absolute position
    // and the track it is meant for.
    void Seek(qlonglong offsetUs);
    void SetPosition(const QDBusObjectPath& trackId, qlonglong positionUs);

signals:
    // Tells clients of a jump. They work out the position from time and rate in between, so
    // without this signal their progress bars would drift off after a seek.
    void Seeked(qlonglong positionUs);

private:
    // A plain reference, so the service must outlive the adaptor; being its parent as well, it
    // does.
    MprisService& m_service;
};

// The track id MPRIS wants as an object path, from a queue item id.
QDBusObjectPath mprisTrackId(const QString& itemId);

} // namespace velorin
