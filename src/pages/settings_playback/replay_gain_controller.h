#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// The replay-gain page. Every change is stored and the player re-applies its volume at once;
// a drag of the preamplifier is stored once, when it ends.
class ReplayGainController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(bool preferAlbumGain READ preferAlbumGain NOTIFY changed)
    Q_PROPERTY(double preAmplification READ preAmplification NOTIFY changed)
    Q_PROPERTY(QString preAmplificationText READ preAmplificationText NOTIFY changed)
    Q_PROPERTY(bool tvMode READ tvMode CONSTANT)
public:
    static constexpr double kMinGain = -15.0;
    static constexpr double kMaxGain = 15.0;

    using QObject::QObject;

    static QVariantMap texts();
    bool enabled() const;
    bool preferAlbumGain() const;
    double preAmplification() const;
    QString preAmplificationText() const;
    bool tvMode() const;

    Q_INVOKABLE void setEnabled(bool on);
    Q_INVOKABLE void setPreferAlbumGain(bool on);
    // While the handle moves: shown, not stored.
    Q_INVOKABLE void dragPreAmplification(double gain);
    // The drag's end: stored once.
    Q_INVOKABLE void releasePreAmplification();
    Q_INVOKABLE void resetPreAmplification();

signals:
    void changed();

private:
    void store();
};

// A gain kept within −15 … +15 dB and on the 0.1 dB grid.
double snappedGain(double gain);

} // namespace velorin
