/*
 * Supplies the about page with its texts, the update state as a single line, and the ways to
 * further pages. The update model's changed signal is passed on as this object's own, so bindings
 * to updateText are read again when the model reports a change. The stored debugMode setting
 * doubles as the mark of developer mode: holding a value, even false, means on, and repeated taps
 * on the version store the first one.
 */
#include "about_controller.h"

#include "app/flags/app_flags.h"
#include "app/links/open_link.h"
#include "app/maker/maker_addresses.h"
#include "app/models/update_model.h"
#include "app/router/app_router.h"
#include "app/shell/shell_context.h"
#include "app/startup/app_globals.h"
#include "components/toast/toasts.h"
#include "model/app_localizations.h"
#include "pages/settings/settings_texts.h"
#include "settings/global_settings.h"

namespace velorin {

AboutController::AboutController(QObject* parent)
    : AboutController(ShellContext::instance().models().update(), appGlobals().version, parent)
{
}

// The model is held by reference, so it must outlive this object.
AboutController::AboutController(UpdateModel& update, QString version, QObject* parent)
    : QObject(parent), m_update(update), m_version(std::move(version))
{
    connect(&m_update, &UpdateModel::changed, this, &AboutController::changed);
}

QVariantMap AboutController::texts()
{
    return settingsTexts({
        {"title", "About", "关于"},
        {"slogan", "Connect your music", "连接你的音乐"},
        {"currentVersion", "Current Version", "当前版本"},
        {"checkUpdates", "Check for Updates", "检查更新"},
        {"developer", "Developer", "开发者"},
        {"feedback", "Feedback and Suggestions", "反馈与建议"},
        {"website", "Official Website", "官网"},
    });
}

QString AboutController::updateText() const
{
    // The order ranks the answers: a version the model already knows is reported even while
    // checking() is true, and the failure text is left for when nothing else applies.
    if (m_update.hasNewVersion())
        return settingsText("New version available", "有新版本");
    if (m_update.hasLatestVersion())
        return settingsText("Already the latest version", "已是最新版本");
    // no answer: nothing is known of a newer version
    if (m_update.checking())
        return settingsText("Checking for updates…", "正在检查更新…");
    return settingsText("Could not check for updates", "无法检查更新");
}

bool AboutController::developerMode() const { return GlobalSettings::instance().other.debugMode.has_value(); }
bool AboutController::tvMode() const { return AppFlags::instance().tvMode(); }

void AboutController::tapVersion()
{
    // The count lasts as long as this object and is not reset, so a new controller starts again
    // from zero.
    ++m_developerTapCount;
    if (m_developerTapCount > 6) {
        GlobalSettings& settings = GlobalSettings::instance();
        // Testing the optional itself, not the bool inside it, keeps a level picked earlier from
        // being overwritten by further taps.
        if (!settings.other.debugMode) {
            settings.other.debugMode = false;
            settings.saveOtherSettings();
        }
        emit changed();
        showPlainToast(settingsText("Already in developer mode", "已经处于开发者模式"));
    } else if (m_developerTapCount > 3) {
        // Tap 4 gives 7 - 4 = 3 more taps; tap 6 gives 1 and the singular "time"; tap 7 takes the
        // branch above.
        const int left = 7 - m_developerTapCount;
        showPlainToast(appLocalizations().pick(QStringLiteral("Tap %1 more %2 to enter developer mode")
                                                   .arg(QString::number(left), left == 1 ? QStringLiteral("time") : QStringLiteral("times")),
                                               QStringLiteral("再点%1次进入开发者模式").arg(left)));
    }
}

bool AboutController::canShowUpdate() const { return m_update.hasLatestVersion(); }

void AboutController::openDeveloper() { AppRouter::instance().push(QStringLiteral("/settings/developer")); }
void AboutController::openFeedback() { AppRouter::instance().push(QStringLiteral("/settings/feedback")); }

void AboutController::openWebsite()
{
    const QString site = makerAddresses().site + u'/';
    if (tvMode())
        AppRouter::instance().pushNamed(QStringLiteral("urlViewer"), {}, {{QStringLiteral("url"), site}});
    else
        openLink(site);
}

} // namespace velorin
