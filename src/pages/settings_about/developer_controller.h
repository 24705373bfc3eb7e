#pragma once

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace velorin {

class CurrentSongModel;

// The developer page: the log level of the next start, the log, and the local output device.
class DeveloperController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(QString levelText READ levelText NOTIFY changed)
    Q_PROPERTY(QVariantList levelOptions READ levelOptions NOTIFY changed)
    // { name, index, current } per output device of the local player; empty hides the section.
    Q_PROPERTY(QVariantList devices READ devices NOTIFY changed)
public:
    explicit DeveloperController(QObject* parent = nullptr);
    DeveloperController(CurrentSongModel& song, QObject* parent = nullptr);

    static QVariantMap texts();
    QString levelText() const;
    QVariantList levelOptions() const;
    QVariantList devices() const;

    // true: DEBUG, false: INFO; stored for the next start.
    Q_INVOKABLE void chooseLevel(bool debug);
    Q_INVOKABLE void openLog();
    Q_INVOKABLE void chooseDevice(int index);

signals:
    void changed();

private:
    CurrentSongModel& m_song;
};

} // namespace velorin
