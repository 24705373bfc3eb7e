/*
 * One process-wide object serves C++ and QML alike. The TV flag is kept in the start-up globals
 * and the focus flag in the object itself, and both setters signal only on a real change.
 */
#include "app/flags/app_flags.h"

#include "app/qml/process_singleton.h"
#include "app/startup/app_globals.h"

namespace velorin {

AppFlags& AppFlags::instance()
{
    static AppFlags* flags = new AppFlags;  // lives until the process ends, shared by every engine
    return *flags;
}

AppFlags* AppFlags::create(QQmlEngine*, QJSEngine*)
{
    return shareWithQml(instance());
}

bool AppFlags::tvMode() const
{
    return appGlobals().isTvMode;
}

void AppFlags::setTvMode(bool on)
{
    if (appGlobals().isTvMode == on)
        return;
    // Written before the signal, so a binding that rereads tvMode() gets the new value.
    appGlobals().isTvMode = on;
    emit tvModeChanged();
}

void AppFlags::setTextFieldHasFocus(bool focused)
{
    if (focused == m_textFieldHasFocus)
        return;
    m_textFieldHasFocus = focused;
    emit textFieldHasFocusChanged();
}

} // namespace velorin
