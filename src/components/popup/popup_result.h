#pragma once

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velorin {

// The answer of one shown panel, completed exactly once: with a value, or with none when the
// panel was dismissed or replaced. QML callers connect to `completed`; C++ callers await it
// through showPopupLayer.
class PopupResult : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by a popup layer's show")
    Q_PROPERTY(bool done READ done NOTIFY completed)
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY completed)
    Q_PROPERTY(QVariant value READ value NOTIFY completed)
public:
    using QObject::QObject;

    bool done() const { return m_done; }
    bool hasValue() const { return m_value.has_value(); }
    QVariant value() const { return m_value.value_or(QVariant()); }
    std::optional<QVariant> result() const { return m_value; }

    // Completes once; later calls change nothing. Returns whether this call completed it.
    bool complete(const std::optional<QVariant>& value);

signals:
    void completed();

private:
    bool m_done = false;
    std::optional<QVariant> m_value;
};

} // namespace velorin
