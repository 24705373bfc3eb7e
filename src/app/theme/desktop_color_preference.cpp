/*
 * Tracks the desktop's dark or light wish over D-Bus without blocking. The constructor subscribes
 * to the portal's change signal and then sends an asynchronous read of the current value. The
 * answer and later signals both end in store, which unwraps the value, maps it to a brightness or
 * to none, and emits changed only when the result is new.
 */
#include "app/theme/desktop_color_preference.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace velorin {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// "Read" wraps its answer in one variant more than it declares; unwrap however many there are.
QVariant unwrapped(QVariant value)
{
    // The limit ends the loop however deeply a value is nested.
    for (int depth = 0; depth < 4 && value.canConvert<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

DesktopColorPreference::DesktopColorPreference(const QDBusConnection& bus, QObject* parent) : QObject(parent)
{
    if (!bus.isConnected())
        return;
    // Subscribing before the read leaves no gap in which a change could be missed. connect is not
    // const, hence the copy, which shares the same connection.
    QDBusConnection(bus).connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"),
                                 this, SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    read << appearanceGroup << colorSchemeKey;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // a desktop without the portal or without the key leaves the preference unknown
        if (reply.isValid())
            store(reply.argumentAt(0));
    });
}

void DesktopColorPreference::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    // The portal sends this signal for other settings too, so both group and key must match.
    if (group == appearanceGroup && key == colorSchemeKey)
        store(value.variant());
}

void DesktopColorPreference::store(const QVariant& value)
{
    std::optional<Brightness> next;
    bool ok = false;
    // 1: prefers dark, 2: prefers light, 0: no preference
    switch (unwrapped(value).toUInt(&ok)) {
    case 1: next = Brightness::dark; break;
    case 2: next = Brightness::light; break;
    default: break;
    }
    if (!ok)
        next.reset();
    // The preference starts empty, so a first answer of 0 emits nothing, while going from dark to
    // 0 does emit.
    if (next == m_preference)
        return;
    m_preference = next;
    emit changed();
}

} // namespace velorin
