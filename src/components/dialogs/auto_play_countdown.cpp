/*
 * Runs the auto-play countdown and wraps two card-layer dialogs as coroutines that reduce the
 * popup's loosely typed answer to an optional value.
 */
#include "components/dialogs/auto_play_countdown.h"

#include "components/popup/popup_layer_controller.h"

namespace velorin {

AutoPlayCountdown::AutoPlayCountdown(QObject* parent)
    : QObject(parent)
{
    m_timer.setInterval(1000);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &AutoPlayCountdown::tick);
    m_timer.start();
}

void AutoPlayCountdown::stop()
{
    m_timer.stop();
}

void AutoPlayCountdown::tick()
{
    // From 3, the ticks announce 2 and 1. The third emits only `finished`, so a bound view gets no
    // notice of 0.
    --m_seconds;
    if (m_seconds <= 0) {
        m_timer.stop();
        emit finished();
        return;
    }
    emit countdownSecondsChanged();
}

QCoro::Task<std::optional<bool>> showAutoPlayCountdown()
{
    const auto answer = co_await showPopupLayer(CardDialogLayer::instance(), QStringLiteral("AutoPlayCountdownDialog"));
    // The type check keeps other values that convert to true from counting as consent. The result
    // is true or none, never false.
    if (answer && answer->typeId() == QMetaType::Bool && answer->toBool())
        co_return true;
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> showTextInputDialog(const QString& hint, const QString& initialText,
                                                        const QString& title)
{
    const auto answer = co_await showPopupLayer(
        CardDialogLayer::instance(), QStringLiteral("TextInputDialog"),
        {{QStringLiteral("hint"), hint}, {QStringLiteral("initialText"), initialText}, {QStringLiteral("title"), title}});
    // Empty text counts as a dismissal, so callers never receive an empty string.
    if (!answer || answer->toString().isEmpty())
        co_return std::nullopt;
    co_return answer->toString();
}

} // namespace velorin
