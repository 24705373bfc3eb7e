/*
 * Runs a layer that holds one panel at a time, and delivers each panel's answer to whoever opened
 * it. Showing fills the state the host view draws from; closing completes the answer at once but
 * leaves the content in place for the exit animation, and a timer clears it afterwards. Two
 * counters let late timers notice that they have been overtaken. The coroutines at the end wrap
 * the same steps for C++ callers.
 */
#include "components/popup/popup_layer_controller.h"

#include "app/qml/process_singleton.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QTimer>

#include <chrono>

namespace velorin {

PopupLayerController::PopupLayerController(QObject* parent)
    : QObject(parent)
{
}

PopupResult* PopupLayerController::show(const QVariant& content, const QVariantMap& properties, bool centred)
{
    auto* result = new PopupResult(this);
    // Queued, so that direct listeners of the signal still find the object alive. It is gone soon
    // after completing, which is why results are held in QPointers.
    connect(result, &PopupResult::completed, result, &QObject::deleteLater, Qt::QueuedConnection);
    const quint64 ticket = ++m_showTicket;
    if (m_content.isNull()) {
        present(result, content, properties, centred);
        return result;
    }
    // The old content stays set through the gap, so another show within it also takes this delayed
    // path.
    closeWithResult(std::nullopt);
    QPointer<PopupResult> pending(result);
    QTimer::singleShot(transitionMs, Qt::PreciseTimer, this, [this, pending, ticket, content, properties, centred] {
        if (!pending)
            return;
        // With shows A and B 50 ms apart over an open panel, A's timer fires first, finds B's
        // ticket and completes empty; B is presented 50 ms later.
        if (ticket != m_showTicket) {
            pending->complete(std::nullopt);  // a later show took the layer
            return;
        }
        present(pending, content, properties, centred);
    });
    return result;
}

void PopupLayerController::present(PopupResult* result, const QVariant& content, const QVariantMap& properties,
                                   bool centred)
{
    if (m_result)
        m_result->complete(std::nullopt);
    m_centred = centred;
    m_open = true;
    m_visible = true;
    m_content = content;
    m_properties = properties;
    m_result = result;
    // Makes the timer of any earlier hide stale, so it cannot clear the panel being put up here.
    ++m_contentGeneration;
    emit contentChanged();
    emit changed();
}

void PopupLayerController::closeWithResult(const std::optional<QVariant>& result)
{
    m_open = false;
    if (m_result)
        m_result->complete(result);
    emit changed();
}

void PopupLayerController::hide()
{
    hideWith(std::nullopt);
}

void PopupLayerController::hide(const QVariant& result)
{
    // QML's undefined arrives as an invalid variant: no result.
    hideWith(result.isValid() ? std::optional<QVariant>(result) : std::nullopt);
}

void PopupLayerController::hideWith(const std::optional<QVariant>& result)
{
    closeWithResult(result);
    const quint64 generation = m_contentGeneration;
    QTimer::singleShot(transitionMs, Qt::PreciseTimer, this, [this, generation] {
        // Hide at 0 ms, then show at 50 ms: this runs at 200 ms with the count unchanged and
        // clears, and the new panel comes at 250 ms.
        if (generation != m_contentGeneration)
            return;  // a newer panel is up: this hide has nothing left to clear
        // A second hide of the same panel finds the content already cleared, so contentChanged is
        // not repeated.
        const bool hadContent = !m_content.isNull();
        m_content = QVariant();
        m_properties.clear();
        m_visible = false;
        if (hadContent)
            emit contentChanged();
        emit changed();
        emit emptied();
    });
}

PopupLayer& PopupLayer::instance()
{
    static PopupLayer* layer = new PopupLayer;  // lives until the process ends, shared by every engine
    return *layer;
}

PopupLayer* PopupLayer::create(QQmlEngine*, QJSEngine*)
{
    return shareWithQml(instance());
}

CardDialogLayer& CardDialogLayer::instance()
{
    static CardDialogLayer* layer = new CardDialogLayer;
    return *layer;
}

CardDialogLayer* CardDialogLayer::create(QQmlEngine*, QJSEngine*)
{
    return shareWithQml(instance());
}

QCoro::Task<std::optional<QVariant>> popupAnswer(QPointer<PopupResult> result)
{
    // Waiting on a result that is already done would miss its signal, so the wait is skipped then.
    if (result && !result->done())
        co_await qCoro(result.data(), &PopupResult::completed);
    // The result may have been deleted during the wait; that counts as no answer.
    if (!result)
        co_return std::nullopt;
    co_return result->result();
}

QCoro::Task<std::optional<QVariant>> showPopupLayer(PopupLayerController& controller, QVariant content,
                                                    QVariantMap properties, bool centred)
{
    QPointer<PopupResult> result = controller.show(content, properties, centred);
    co_return co_await popupAnswer(result);
}

QCoro::Task<> hidePopupLayer(PopupLayerController& controller, std::optional<QVariant> result)
{
    QPointer<PopupLayerController> guard(&controller);
    controller.hideWith(result);
    co_await QCoro::sleepFor(std::chrono::milliseconds(PopupLayerController::transitionMs));
    Q_UNUSED(guard);
}

void closePopupWithResult(PopupLayerController& controller, const std::optional<QVariant>& result)
{
    controller.closeWithResult(result);
}

} // namespace velorin
