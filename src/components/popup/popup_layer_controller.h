#pragma once

#include "components/popup/popup_result.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace velorin {

// One app-wide layer that shows one panel at a time (menus, sheets, confirmations, prompts).
// A host view (PopupLayerHost.qml, CardDialogHost.qml) draws it. The content is a QML Component
// or the name of a type of the Velorin module, built by the host with `contentProperties`.
class PopupLayerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("use PopupLayer or CardDialogLayer")
    // The layer is in the page tree: from show until the exit animation is over.
    Q_PROPERTY(bool visible READ isVisible NOTIFY changed)
    // A panel is open: from show until its close begins.
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(bool centred READ isCentred NOTIFY changed)
    Q_PROPERTY(QVariant content READ content NOTIFY contentChanged)
    Q_PROPERTY(QVariantMap contentProperties READ contentProperties NOTIFY contentChanged)
public:
    // Length of the exit animation, and the gap between one panel and the next.
    static constexpr int transitionMs = 200;

    explicit PopupLayerController(QObject* parent = nullptr);

    bool isVisible() const { return m_visible; }
    bool isOpen() const { return m_open; }
    bool isCentred() const { return m_centred; }
    QVariant content() const { return m_content; }
    QVariantMap contentProperties() const { return m_properties; }

    // Shows a panel. A panel that is up (or still closing) is closed first without a result,
    // and the new one follows 200 ms later; a later show in that gap wins and this one
    // completes with none. The returned result belongs to the controller.
    Q_INVOKABLE velorin::PopupResult* show(const QVariant& content, const QVariantMap& properties = {},
                                           bool centred = false);
    // Closes the panel with no result or with `result`; the layer is empty 200 ms later.
    Q_INVOKABLE void hide();
    Q_INVOKABLE void hide(const QVariant& result);
    void hideWith(const std::optional<QVariant>& result);
    // The close step: the panel starts leaving and its caller's result completes (once).
    void closeWithResult(const std::optional<QVariant>& result);

signals:
    void changed();
    void contentChanged();
    // The layer became empty after a hide.
    void emptied();

private:
    void present(PopupResult* result, const QVariant& content, const QVariantMap& properties, bool centred);

    bool m_visible = false;
    bool m_open = false;
    bool m_centred = false;
    QVariant m_content;
    QVariantMap m_properties;
    QPointer<PopupResult> m_result;
    quint64 m_contentGeneration = 0;  // a hide clears only the content it closed
    quint64 m_showTicket = 0;         // the latest show waiting for its gap
};

// The layer of menus, sheets and confirmation panels over the pages.
class PopupLayer : public PopupLayerController {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static PopupLayer& instance();
    static PopupLayer* create(QQmlEngine*, QJSEngine*);

private:
    PopupLayer() = default;
};

// The layer of the modal card dialogs (auto-play countdown, text input), over a darker backdrop.
class CardDialogLayer : public PopupLayerController {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static CardDialogLayer& instance();
    static CardDialogLayer* create(QQmlEngine*, QJSEngine*);

private:
    CardDialogLayer() = default;
};

// The caller's side: shows a panel and waits for its answer (none when dismissed or replaced).
QCoro::Task<std::optional<QVariant>> showPopupLayer(PopupLayerController& controller, QVariant content,
                                                    QVariantMap properties = {}, bool centred = false);
// Hides the panel with the optional result and returns once the layer is empty.
QCoro::Task<> hidePopupLayer(PopupLayerController& controller, std::optional<QVariant> result = std::nullopt);
void closePopupWithResult(PopupLayerController& controller, const std::optional<QVariant>& result);
// Waits for a result the controller handed out.
QCoro::Task<std::optional<QVariant>> popupAnswer(QPointer<PopupResult> result);

} // namespace velorin
