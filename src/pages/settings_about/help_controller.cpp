/*
 * Leads from the help page to the sync page, the guides on the maker's site and the shortcut list.
 * Guides and FAQ share openMakerPage(), which picks between an in-app viewer and an outside link
 * by TV mode, while the other entries go through the router.
 */
#include "help_controller.h"

#include "app/flags/app_flags.h"
#include "app/links/open_link.h"
#include "app/maker/maker_addresses.h"
#include "app/router/app_router.h"
#include "pages/settings/settings_texts.h"

namespace velorin {

void openMakerPage(const QString& path)
{
    // Site and path are joined as they stand, so the path brings its own leading slash.
    const QString address = makerAddresses().site + path;
    if (AppFlags::instance().tvMode())
        AppRouter::instance().pushNamed(QStringLiteral("urlViewer"), {}, {{QStringLiteral("url"), address}});
    else
        openLink(address);
}

QVariantMap HelpController::texts()
{
    return settingsTexts({
        {"title", "Help", "帮助"},
        {"syncData", "Sync Data", "同步数据"},
        {"syncDataHint", "Receive servers from another device: there, type the address shown here into the search box",
         "从另一台设备接收服务器：在那台设备的搜索框中输入这里显示的地址"},
        {"guide", "Operation Guide", "操作说明"},
        {"faq", "FAQ", "常见问题"},
        {"shortcuts", "Shortcuts", "快捷键"},
    });
}

bool HelpController::tvMode() const { return AppFlags::instance().tvMode(); }
bool HelpController::canSyncData() const { return RoutePages::isRegistered(QStringLiteral("QrReceivePage")); }

void HelpController::openSyncData()
{
    // The same test that feeds the canSyncData property guards the call, so nothing is pushed when
    // the page is not registered.
    if (canSyncData())
        AppRouter::instance().pushNamed(QStringLiteral("qrcodeServices"));
}

void HelpController::openGuide() { openMakerPage(QStringLiteral("/docs/guides/operations")); }
void HelpController::openFaq() { openMakerPage(QStringLiteral("/docs/problems")); }
void HelpController::openShortcuts() { AppRouter::instance().push(QStringLiteral("/settings/helps/shortcuts")); }

} // namespace velorin
