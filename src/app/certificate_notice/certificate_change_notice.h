#pragma once

#include "base/event_bus.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>

namespace velorin {

class PopupLayerController;
struct PinnedCertificateChangedEvent;

// Tells the user in the window that a server they trusted presented another certificate and was
// refused: the address and the new fingerprint, once per certificate while the program runs.
class CertificateChangeNotice : public QObject {
    Q_OBJECT
public:
    CertificateChangeNotice(EventBus& bus, PopupLayerController& layer, QObject* parent = nullptr);

    // The dialog's title and message for one refusal, in the language in force.
    static QVariantMap noticeProperties(const PinnedCertificateChangedEvent& event);

private:
    void show(const PinnedCertificateChangedEvent& event);

    PopupLayerController& m_layer;
    QSet<QString> m_told;
    Subscription m_subscription;
};

} // namespace velorin
