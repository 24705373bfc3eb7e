/*
 * Declares the QML-facing switches for three double-tap gestures; the getters and setters work on
 * shared settings, not on members of this class.
 */
#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// The enhanced-gestures page: the player bar's double taps.
class GestureSettingsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(bool cover READ cover NOTIFY changed)
    Q_PROPERTY(bool lyric READ lyric NOTIFY changed)
    Q_PROPERTY(bool playingList READ playingList NOTIFY changed)
public:
    using QObject::QObject;

    static QVariantMap texts();
    bool cover() const;
    bool lyric() const;
    bool playingList() const;

    Q_INVOKABLE void setCover(bool on);
    Q_INVOKABLE void setLyric(bool on);
    Q_INVOKABLE void setPlayingList(bool on);

signals:
    // One signal covers all three switches, so a change to one makes bindings on the others
    // re-read too.
    void changed();

private:
    void store();
};

} // namespace velorin
