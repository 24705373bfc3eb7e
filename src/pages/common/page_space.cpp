/*
 * Gives QML the bottom room of scrolling pages, computed at each read; a settings change only
 * signals that it should be read again.
 */
#include "pages/common/page_space.h"

#include "base/app_events.h"
#include "pages/common/page_helpers.h"
#include "settings/global_settings.h"

namespace velorin {

PageSpace::PageSpace(QObject* parent) : QObject(parent)
{
    m_settings = appEventBus().on<SettingsChangedEvent>(this, [this](const SettingsChangedEvent&) { emit changed(); });
}

double PageSpace::listBottomSpace() const
{
    // Qualified because this method hides the free function of the same name.
    return velorin::listBottomSpace(0, GlobalSettings::instance().theme.musicControllerOffset);
}

} // namespace velorin
