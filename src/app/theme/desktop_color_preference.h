#pragma once

#include "model/enums.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

#include <optional>

namespace velorin {

// The desktop's dark or light preference as the freedesktop settings portal publishes it
// ("color-scheme" of "org.freedesktop.appearance"). None while unknown: no portal, no answer
// yet, or the user states no preference. Reads once at start and follows the portal's changes.
class DesktopColorPreference : public QObject {
    Q_OBJECT
public:
    explicit DesktopColorPreference(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                                    QObject* parent = nullptr);

    std::optional<Brightness> preference() const { return m_preference; }

signals:
    void changed();

private slots:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void store(const QVariant& value);

    std::optional<Brightness> m_preference;
};

} // namespace velorin
