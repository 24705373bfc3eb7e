#pragma once

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// The long-audio page: the least duration of long audio, how it plays, and the rewind step.
class LongAudioController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    // The stored minutes as text, read once: the field is not refreshed while it is edited.
    Q_PROPERTY(QString initialDuration READ initialDuration CONSTANT)
    Q_PROPERTY(bool excludeLongAudio READ excludeLongAudio NOTIFY changed)
    Q_PROPERTY(bool saveProgress READ saveProgress NOTIFY changed)
    Q_PROPERTY(QString rewindText READ rewindText NOTIFY changed)
    Q_PROPERTY(QVariantList rewindOptions READ rewindOptions NOTIFY changed)
public:
    explicit LongAudioController(QObject* parent = nullptr);

    static QVariantMap texts();
    QString initialDuration() const { return m_initialDuration; }
    bool excludeLongAudio() const;
    bool saveProgress() const;
    QString rewindText() const;
    QVariantList rewindOptions() const;

    // Every change of the field's text: 3 minutes or more are stored; less is refused with a toast.
    Q_INVOKABLE void editDuration(const QString& text);
    Q_INVOKABLE void setExcludeLongAudio(bool on);
    Q_INVOKABLE void setSaveProgress(bool on);
    Q_INVOKABLE void chooseRewind(int seconds);

signals:
    void changed();

private:
    QString m_initialDuration;
};

} // namespace velorin
