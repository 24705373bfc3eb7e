#include "pages/tv_settings/tv_settings_controller.h"

#include "app/flags/app_flags.h"
#include "app/router/app_router.h"
#include "app/startup/app_globals.h"
#include "model/enums.h"
#include "model/app_localizations.h"
#include "pages/server_setup/tv_mode_switch.h"
#include "pages/settings/settings_texts.h"
#include "pages/settings_look/theme_settings_controller.h"
#include "settings/global_settings.h"

namespace velorin {
namespace {

// Enter walks the themes a TV user can tell apart; the stored "default" one counts as light.
ThemeType nextTheme(ThemeType current)
{
    switch (current) {
    case ThemeType::lightTheme: return ThemeType::darkTheme;
    case ThemeType::darkTheme: return ThemeType::systemTheme;
    case ThemeType::defaultTheme:
    case ThemeType::systemTheme: break;
    }
    return ThemeType::lightTheme;
}

} // namespace

TvSettingsController::TvSettingsController(QObject* parent)
    : TvSettingsController(appGlobals().version, AppFlags::instance().tvMode(), parent)
{
}

TvSettingsController::TvSettingsController(QString version, bool tvMode, QObject* parent)
    : QObject(parent), m_version(std::move(version)), m_tvMode(tvMode)
{
}

TvSettingsController::~TvSettingsController() = default;

QString TvSettingsController::title(int entry) const
{
    switch (entry) {
    case Theme: return settingsText("Theme", "主题");
    case Layout: return settingsText("Switch to Desktop Layout", "切换到桌面模式");
    case About: return settingsText("About", "关于");
    }
    return {};
}

QString TvSettingsController::value(int entry) const
{
    switch (entry) {
    case Theme: return enumLabel(GlobalSettings::instance().theme.themeType, appLocalizations().isChinese());
    case Layout: return settingsText("TV Mode", "TV 模式");
    case About: return versionText();
    }
    return {};
}

QString TvSettingsController::description(int entry) const
{
    switch (entry) {
    case Theme:
        return settingsText("Press OK to switch between the light theme, the dark theme and following the system.",
                            "按确认键在浅色主题、深色主题和跟随系统之间切换。");
    case Layout:
        return settingsText("Press OK to leave the TV layout for the desktop one, made for a mouse and keyboard.",
                            "按确认键离开 TV 模式，改用为鼠标和键盘设计的桌面模式。");
    case About: return QStringLiteral("Velorin\n") + settingsText("Version ", "版本 ") + versionText();
    }
    return {};
}

QString TvSettingsController::versionText() const
{
    return m_version.isEmpty() ? settingsText("Unknown", "未知") : m_version;
}

QVariantList TvSettingsController::entries() const
{
    QVariantList rows;
    for (int entry = 0; entry < EntryCount; ++entry)
        rows << QVariantMap{{QStringLiteral("title"), title(entry)}, {QStringLiteral("value"), value(entry)}};
    return rows;
}

QString TvSettingsController::focusedTitle() const { return title(m_focused); }
QString TvSettingsController::focusedDescription() const { return description(m_focused); }

TvModeSwitch* TvSettingsController::layoutSwitch() const { return m_layoutSwitch; }

void TvSettingsController::setLayoutSwitch(TvModeSwitch* layoutSwitch)
{
    if (m_layoutSwitch == layoutSwitch)
        return;
    m_layoutSwitch = layoutSwitch;
    emit changed();
}

void TvSettingsController::setTvFocusedEntry(int entry)
{
    if (!m_tvMode)
        return;
    const int focused = entry >= 0 && entry < EntryCount ? entry : -1;
    if (focused == m_focused)
        return;
    m_focused = focused;
    emit focusChanged();
}

void TvSettingsController::activate(int entry)
{
    switch (entry) {
    case Theme: {
        // the theme page's own path: stored, applied and announced the same way
        ThemeSettingsController themePage;
        themePage.chooseThemeType(int(nextTheme(GlobalSettings::instance().theme.themeType)));
        emit changed();
        break;
    }
    case Layout:
        if (!m_layoutSwitch)
            break;
        m_layoutSwitch->toggleTvMode();
        // The stacked pages keep the layout they were built with: without a new "/" the user
        // would stay in the TV shell after being told the desktop layout is on. Queued, as the
        // new stack destroys this page.
        if (auto* router = qobject_cast<AppRouter*>(m_layoutSwitch->router()))
            QMetaObject::invokeMethod(router, [router] { router->go(QStringLiteral("/")); }, Qt::QueuedConnection);
        break;
    default:
        break;
    }
}

} // namespace velorin
