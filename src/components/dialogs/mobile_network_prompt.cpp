/*
 * Asks about playback over a mobile network and, separately, stores lasting permission; asking
 * alone does not change the setting here.
 */
#include "components/dialogs/mobile_network_prompt.h"

#include "components/popup/popup_layer_controller.h"
#include "settings/global_settings.h"

namespace velorin {

void MobileStreamPermission::allowPermanently()
{
    GlobalSettings& settings = GlobalSettings::instance();
    settings.transform.allowMobileStream = true;
    settings.saveTransformSettings();
}

QCoro::Task<bool> askMobileNetworkPlayback()
{
    const auto answer = co_await showPopupLayer(PopupLayer::instance(), QStringLiteral("MobileNetworkPrompt"));
    // No answer, or one that is not a bool, counts as refusal.
    co_return answer && answer->typeId() == QMetaType::Bool && answer->toBool();
}

} // namespace velorin
