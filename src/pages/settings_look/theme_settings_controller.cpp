/*
 * Backs the theme page by reading and writing the theme settings held in GlobalSettings. A setter
 * checks its argument where only certain values are valid, changes the setting and calls store(),
 * which saves and makes the bindings read again. Theme type and primary colour then go to AppTheme
 * as a colour and a mode, both having to be passed even when only one changed. Theme type,
 * transparency, cover style and battery save mode also fire SettingsChangedEvent for listeners
 * outside the page.
 */
#include "theme_settings_controller.h"

#include "app/flags/app_flags.h"
#include "app/router/app_router.h"
#include "app/theme/app_theme.h"
#include "app/theme/theme_mode.h"
#include "base/app_events.h"
#include "base/event_bus.h"
#include "model/app_localizations.h"
#include "pages/settings/settings_texts.h"
#include "settings/global_settings.h"

namespace velorin {
namespace {

bool chinese() { return appLocalizations().isChinese(); }
ThemeSettings& theme() { return GlobalSettings::instance().theme; }

} // namespace

// An ARGB of 0 marks the "Default" row and cannot clash with a real entry, since the others are
// opaque. choosePrimaryColor() accepts just the values listed here.
const QList<NamedColor>& primaryColorChoices()
{
    static const QList<NamedColor> colors{
        {"Default", "默认", 0},
        {"Red", "红色", 0xFFF44336}, {"Pink", "粉色", 0xFFE91E63}, {"Purple", "紫色", 0xFF9C27B0},
        {"Indigo", "靛蓝色", 0xFF3F51B5}, {"Blue", "蓝色", 0xFF2196F3}, {"Cyan", "青色", 0xFF00BCD4},
        {"Teal", "蓝绿色", 0xFF009688}, {"Green", "绿色", 0xFF4CAF50}, {"Lime", "黄绿色", 0xFFCDDC39},
        {"Yellow", "黄色", 0xFFFFEB3B}, {"Orange", "橙色", 0xFFFF9800},
    };
    return colors;
}

// Builds one row per colour and marks at most one as current. `defaultValue` is what the "Default"
// row reports when picked: with 0, that row is current when `current` is empty; with another
// value, it is current when `current` equals that value, and an empty `current` marks no row.
QVariantList colorMenu(const std::optional<qint64>& current, const QColor& defaultSwatch, qint64 defaultValue)
{
    QVariantList rows;
    bool marked = false;
    for (const NamedColor& color : primaryColorChoices()) {
        const qint64 value = color.argb == 0 ? defaultValue : color.argb;
        // The "Default" row comes first, so it wins when its value is also a listed colour. With
        // defaultValue and current both 0xFFF44336, "Default" is marked and "Red" is not. An empty
        // optional compares unequal to any number, so no colour row matches it.
        const bool isCurrent = !marked && (color.argb == 0 ? (defaultValue == 0 ? !current : current == defaultValue)
                                                           : current == color.argb);
        marked = marked || isCurrent;
        rows << QVariantMap{{QStringLiteral("label"), settingsText(color.english, color.chinese)},
                            {QStringLiteral("value"), value},
                            {QStringLiteral("current"), isCurrent},
                            {QStringLiteral("color"), color.argb == 0 ? defaultSwatch : QColor::fromRgba(QRgb(color.argb))}};
    }
    return rows;
}

// The property is declared CONSTANT, so emitting changed() does not make bindings fetch these
// texts again.
QVariantMap ThemeSettingsController::texts()
{
    return settingsTexts({
        {"title", "Theme", "主题"},
        {"global", "Global", "全局"},
        {"themeType", "Theme Type", "类型"},
        {"primaryColor", "Primary Color", "主题色"},
        {"customBackground", "Custom Background", "自定义背景"},
        {"transparentWindow", "Transparent Window", "透明窗口"},
        {"nowPlaying", "Now Playing Page", "播放页"},
        {"coverStyle", "Cover Style", "封面"},
        {"lyricsStyle", "Lyrics Style", "歌词"},
        {"powerSave", "Battery Save Mode", "省电模式"},
        {"powerSaveNote", "In power saving mode, the looping animations of components such as covers will be disabled to reduce CPU usage.",
         "省电模式下将禁用封面等组件的循环动画以降低 CPU 占用。"},
    });
}

QString ThemeSettingsController::themeTypeText() const { return enumLabel(theme().themeType, chinese()); }

// Each row carries the enumerator as an integer, the form chooseThemeType() takes back.
QVariantList ThemeSettingsController::themeTypeOptions() const
{
    QVariantList rows;
    for (ThemeType type : {ThemeType::defaultTheme, ThemeType::lightTheme, ThemeType::darkTheme, ThemeType::systemTheme})
        rows << QVariantMap{{QStringLiteral("label"), enumLabel(type, chinese())}, {QStringLiteral("value"), int(type)},
                            {QStringLiteral("current"), type == theme().themeType}};
    return rows;
}

// With no stored colour this falls back to the colour AppTheme is using, so the swatch still has
// something to show.
QColor ThemeSettingsController::primaryColor() const
{
    return theme().primaryColor ? QColor::fromRgba(QRgb(*theme().primaryColor)) : AppTheme::instance().themeColor();
}

QVariantList ThemeSettingsController::colorOptions() const
{
    // Passing 0 makes the "Default" row return the value that choosePrimaryColor() turns into an
    // empty setting.
    return colorMenu(theme().primaryColor, AppTheme::instance().themeColor(), 0);
}

bool ThemeSettingsController::defaultTheme() const { return theme().themeType == ThemeType::defaultTheme; }
bool ThemeSettingsController::transparentWindow() const { return theme().transparentWindow; }
QString ThemeSettingsController::coverStyleText() const { return enumLabel(theme().albumCoverStyle, chinese()); }

QVariantList ThemeSettingsController::coverStyleOptions() const
{
    QVariantList rows;
    for (AlbumCoverStyle style : {AlbumCoverStyle::circle, AlbumCoverStyle::square})
        rows << QVariantMap{{QStringLiteral("label"), enumLabel(style, chinese())}, {QStringLiteral("value"), int(style)},
                            {QStringLiteral("current"), style == theme().albumCoverStyle}};
    return rows;
}

bool ThemeSettingsController::powerSaveMode() const { return theme().powerSaveMode; }
bool ThemeSettingsController::tvMode() const { return AppFlags::instance().tvMode(); }

// Call it after changing the setting: it saves what is in memory, and changed() makes bindings
// read that same memory.
void ThemeSettingsController::store()
{
    GlobalSettings::instance().saveThemeSettings();
    emit changed();
}

void ThemeSettingsController::chooseThemeType(int type)
{
    // Both bounds depend on the enumerator order, with defaultTheme lowest and systemTheme
    // highest. Values outside are ignored before the cast, so nothing is saved or announced.
    if (type < int(ThemeType::defaultTheme) || type > int(ThemeType::systemTheme))
        return;
    theme().themeType = ThemeType(type);
    store();
    AppTheme& app = AppTheme::instance();
    // Passes the colour already in use, so only the mode changes. The TV flag takes part in
    // choosing that mode along with the theme type.
    app.applyThemeChange(app.themeColor(), shownThemeMode(theme().themeType, AppFlags::instance().tvMode()));
    // the shell redraws its background and transparency
    appEventBus().fire(SettingsChangedEvent{});
}

// A listed colour such as 0xFF2196F3 is both stored and used as the new theme colour. For 0 the
// setting is emptied and AppTheme::defaultThemeColor is applied, so the choice is kept as "no
// colour" and not as a fixed value. An unlisted value changes nothing.
void ThemeSettingsController::choosePrimaryColor(qint64 argb)
{
    const bool known = std::any_of(primaryColorChoices().cbegin(), primaryColorChoices().cend(),
                                   [argb](const NamedColor& c) { return c.argb == argb; });
    if (!known)
        return;
    theme().primaryColor = argb == 0 ? std::nullopt : std::optional<qint64>(argb);
    store();
    const QRgb seed = argb == 0 ? AppTheme::defaultThemeColor : QRgb(argb);
    AppTheme::instance().applyThemeChange(QColor::fromRgba(seed), shownThemeMode(theme().themeType, AppFlags::instance().tvMode()));
}

// The event follows store(), so a listener that reads the settings finds the new value.
void ThemeSettingsController::setTransparentWindow(bool on)
{
    theme().transparentWindow = on;
    store();
    appEventBus().fire(SettingsChangedEvent{});
}

void ThemeSettingsController::chooseCoverStyle(int style)
{
    // Compares with the two styles one by one, so the check does not depend on their numeric
    // order. A further style must be added here and in coverStyleOptions().
    if (style != int(AlbumCoverStyle::circle) && style != int(AlbumCoverStyle::square))
        return;
    theme().albumCoverStyle = AlbumCoverStyle(style);
    store();
    appEventBus().fire(SettingsChangedEvent{});
}

void ThemeSettingsController::setPowerSaveMode(bool on)
{
    theme().powerSaveMode = on;
    store();
    appEventBus().fire(SettingsChangedEvent{});
}

// Only navigates: the location goes to the router as given, and no setting is touched.
void ThemeSettingsController::open(const QString& location) { AppRouter::instance().push(location); }

} // namespace velorin
