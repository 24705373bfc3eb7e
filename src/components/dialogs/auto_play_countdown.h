#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velorin {

// The countdown of the auto-play dialog: 3, 2, 1 on a 1 s tick, then `finished`.
// It starts when made and stops with its owner (the dialog), whichever way that closes.
class AutoPlayCountdown : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int countdownSeconds READ countdownSeconds NOTIFY countdownSecondsChanged)
public:
    static constexpr int startSeconds = 3;

    explicit AutoPlayCountdown(QObject* parent = nullptr);

    int countdownSeconds() const { return m_seconds; }
    Q_INVOKABLE void stop();

signals:
    void countdownSecondsChanged();
    void finished();

private:
    void tick();

    QTimer m_timer;
    int m_seconds = startSeconds;
};

// Shows the auto-play dialog in the card layer; true when the countdown ran out, none when the
// user cancelled (or another dialog replaced it).
QCoro::Task<std::optional<bool>> showAutoPlayCountdown();

// Asks for one line of text; the entered text, or none when the dialog was dismissed.
QCoro::Task<std::optional<QString>> showTextInputDialog(const QString& hint, const QString& initialText,
                                                        const QString& title);

} // namespace velorin
