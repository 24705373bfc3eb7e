/*
 * Supplies the texts and the action of a settings entry that flips the layout through a switch
 * object handed in from outside.
 */
#include "pages/tv_settings/tv_settings_controller.h"

#include "pages/settings/settings_texts.h"

namespace velorin {

QString TvSettingsController::layoutTitle() { return settingsText("Switch to Desktop Layout", "切换到桌面模式"); }

QString TvSettingsController::layoutSection() { return settingsText("Layout", "布局"); }

TvModeSwitch* TvSettingsController::layoutSwitch() const { return m_layoutSwitch; }

void TvSettingsController::setLayoutSwitch(TvModeSwitch* layoutSwitch)
{
    if (m_layoutSwitch == layoutSwitch)
        return;
    m_layoutSwitch = layoutSwitch;
    emit changed();
}

void TvSettingsController::switchLayout()
{
    // The weak pointer reads as null once the switch is destroyed, so a late press does nothing.
    if (!m_layoutSwitch)
        return;
    m_layoutSwitch->toggleTvMode();
}

} // namespace velorin
