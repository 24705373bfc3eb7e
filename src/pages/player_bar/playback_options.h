#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velorin {

class PlayerService;

// The sleep-timer and speed dialogs' logic: the presets and their labels, starting and
// cancelling the timer, the stop-after-song setting, and the playback rate of the active player.
class PlaybackOptions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList sleepPresets READ sleepPresets CONSTANT)
    Q_PROPERTY(bool sleepTimerRunning READ sleepTimerRunning NOTIFY sleepTimerChanged)
    Q_PROPERTY(bool stopWhenSongFinished READ stopWhenSongFinished NOTIFY stopWhenSongFinishedChanged)
    Q_PROPERTY(double rate READ rate WRITE setRate NOTIFY rateChanged)
    Q_PROPERTY(QString rateText READ rateText NOTIFY rateChanged)
    Q_PROPERTY(QVariantList ratePresets READ ratePresets CONSTANT)
    Q_PROPERTY(double maximumRate READ maximumRate CONSTANT)
public:
    explicit PlaybackOptions(QObject* parent = nullptr);
    explicit PlaybackOptions(PlayerService& player, QObject* parent = nullptr);

    // Minutes of the presets, in order.
    static const QList<int>& presetMinutes();
    // {minutes, label} maps.
    QVariantList sleepPresets() const;
    Q_INVOKABLE static int presetColumns(double availableWidth);
    bool sleepTimerRunning() const;
    bool stopWhenSongFinished() const;

    // Starts the timer; with `confirm` the success toast names the time.
    Q_INVOKABLE void startSleepTimer(int minutes, bool confirm);
    // Cancels it and says so.
    Q_INVOKABLE void cancelSleepTimer();
    Q_INVOKABLE void toggleStopWhenSongFinished();

    double rate() const { return m_rate; }
    // Follows the slider while it is dragged; nothing reaches the player yet.
    void setRate(double rate);
    QString rateText() const;
    QVariantList ratePresets() const;
    // The slider's right end.
    static double maximumRate();
    // The end of a drag or a preset: below 0.1 becomes 0.1; then the active player takes it.
    Q_INVOKABLE void applyRate(double rate);

signals:
    void sleepTimerChanged();
    void stopWhenSongFinishedChanged();
    void rateChanged();

private:
    PlayerService& m_player;
    double m_rate = 1.0;
};

} // namespace velorin
