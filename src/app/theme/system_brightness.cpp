/*
 * Works out whether the desktop is dark or light and emits changed when that switches. query takes
 * the first source that gives an answer, ending with the palette. Portal, style hint and palette
 * events all lead to update, which queries afresh and compares the result with the cached value.
 */
#include "app/theme/system_brightness.h"

#include "app/theme/desktop_color_preference.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QStyleHints>

namespace velorin {

SystemBrightness::SystemBrightness(const QDBusConnection& bus, QObject* parent) : QObject(parent)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    m_desktop = new DesktopColorPreference(bus, this);
    connect(m_desktop, &DesktopColorPreference::changed, this, &SystemBrightness::update);
#endif
    // Before Qt 6.5 the portal's answer is still pending here, so this first value comes from the
    // palette and may be corrected later through changed.
    m_current = query();
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
        connect(app->styleHints(), &QStyleHints::colorSchemeChanged, this, &SystemBrightness::update);
#endif
        app->installEventFilter(this);
    }
}

Brightness SystemBrightness::query() const
{
    if (m_desktop && m_desktop->preference())
        return *m_desktop->preference();
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return Brightness::light;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    switch (app->styleHints()->colorScheme()) {
    case Qt::ColorScheme::Dark: return Brightness::dark;
    case Qt::ColorScheme::Light: return Brightness::light;
    default: break;
    }
#endif
    // A dark window colour means the desktop's palette is a dark one.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128 ? Brightness::dark
                                                                                : Brightness::light;
}

void SystemBrightness::update()
{
    const Brightness now = query();
    // Several sources may report the same switch; this check lets only the first one emit.
    if (now == m_current)
        return;
    m_current = now;
    emit changed(now);
}

bool SystemBrightness::eventFilter(QObject* watched, QEvent* event)
{
    // A filter on the application object also sees events of other objects, so the target is
    // checked as well.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        update();
    return QObject::eventFilter(watched, event);
}

} // namespace velorin
