/*
 * Reads and changes the lyric look directly in the theme settings, so each choice is stored at
 * once and there is no draft to save. The option lists carry a label, a value and a current mark
 * per row, and the matching choose method takes that value back. Colour and size are checked
 * against the offered choices before they are written. Every change ends in store(), which saves,
 * emits changed() for this page and, when asked, fires SettingsChangedEvent for the rest of the
 * program.
 */
#include "lyric_style_controller.h"

#include "app/theme/app_theme.h"
#include "base/app_events.h"
#include "base/event_bus.h"
#include "components/toast/toasts.h"
#include "pages/settings/settings_texts.h"
#include "pages/settings_look/theme_settings_controller.h"
#include "settings/global_settings.h"

namespace velorin {
namespace {

// Opaque white as ARGB, held in 64 bits because 0xFFFFFFFF does not fit a signed 32-bit int and
// has to compare equal to the stored qint64.
constexpr qint64 kWhite = 0xFFFFFFFF;
ThemeSettings& theme() { return GlobalSettings::instance().theme; }

} // namespace

// The order is the menu's order. Sizes are compared with == elsewhere, which works because these
// whole numbers are exact as doubles.
const QList<NamedSize>& lyricSizeChoices()
{
    static const QList<NamedSize> sizes{
        {"Default", "默认", 16}, {"Small", "小", 12}, {"Medium", "中", 20}, {"Large", "大", 24}, {"Extremely Large", "极大", 32},
    };
    return sizes;
}

QVariantMap LyricStyleController::texts()
{
    return settingsTexts({
        {"title", "Lyrics style", "歌词样式"},
        {"ignoreEmptyLine", "Ignore empty line", "忽略空行"},
        {"color", "Current lyric color", "当前歌词颜色"},
        {"size", "Font size", "歌词字体大小"},
        {"alignment", "Alignment", "对齐方式"},
    });
}

bool LyricStyleController::ignoreEmptyLine() const { return theme().ignoreEmptyLine; }

QColor LyricStyleController::lyricColor() const
{
    // With no stored colour the theme's primary colour is used. A stored one is cut to 32 bits and
    // keeps its alpha: 0x80FF0000 is a half-transparent red.
    return theme().playingLyricColor ? QColor::fromRgba(QRgb(*theme().playingLyricColor)) : AppTheme::instance().primary();
}

QVariantList LyricStyleController::colorOptions() const
{
    // "Default" here is white, not the system's accent
    return colorMenu(theme().playingLyricColor, QColor::fromRgba(QRgb(kWhite)), kWhite);
}

double LyricStyleController::textSize() const { return theme().playingLyricTextSize; }

QString LyricStyleController::sizeText() const
{
    for (const NamedSize& size : lyricSizeChoices())
        if (size.size == theme().playingLyricTextSize)
            return settingsText(size.english, size.chinese);
    // A stored size that is not among the choices, say 18, gets this label, while textSize() still
    // returns 18.
    return settingsText("Default", "默认");
}

QVariantList LyricStyleController::sizeOptions() const
{
    QVariantList rows;
    for (const NamedSize& size : lyricSizeChoices())
        rows << QVariantMap{{QStringLiteral("label"), settingsText(size.english, size.chinese)},
                            {QStringLiteral("value"), size.size},
                            {QStringLiteral("current"), size.size == theme().playingLyricTextSize}};
    return rows;
}

bool LyricStyleController::centered() const { return theme().playingLyricCenter; }

QString LyricStyleController::alignmentText() const
{
    return centered() ? settingsText("Center", "居中") : settingsText("Left", "左对齐");
}

QVariantList LyricStyleController::alignmentOptions() const
{
    return {QVariantMap{{QStringLiteral("label"), settingsText("Center", "居中")}, {QStringLiteral("value"), true},
                        {QStringLiteral("current"), centered()}},
            QVariantMap{{QStringLiteral("label"), settingsText("Left", "左对齐")}, {QStringLiteral("value"), false},
                        {QStringLiteral("current"), !centered()}}};
}

QStringList LyricStyleController::sampleLines()
{
    return {QStringLiteral("The city hums a quiet tune"), QStringLiteral("Beneath a pale and patient moon"),
            QStringLiteral("I keep your song inside my coat"), QStringLiteral("And hum it softly, note by note"),
            QStringLiteral("The road is long, the night is wide"), QStringLiteral("Your melody walks by my side")};
}

// Entry i translates entry i of sampleLines(), so both lists must keep the same length and order.
QStringList LyricStyleController::sampleTranslations()
{
    return {QStringLiteral("城市轻哼着安静的曲调"), QStringLiteral("在苍白而耐心的月光下"),
            QStringLiteral("我把你的歌藏在外衣里"), QStringLiteral("一个音一个音地轻声哼唱"),
            QStringLiteral("路途漫长，夜色辽阔"), QStringLiteral("你的旋律伴我同行")};
}

// The save comes first, so whoever reacts to the signal or the event finds the settings already
// stored.
void LyricStyleController::store(bool announce)
{
    GlobalSettings::instance().saveThemeSettings();
    emit changed();
    if (announce)
        appEventBus().fire(SettingsChangedEvent{});
}

void LyricStyleController::setIgnoreEmptyLine(bool on)
{
    theme().ignoreEmptyLine = on;
    // This switch is saved without SettingsChangedEvent and confirmed by a toast; the colour, size
    // and alignment do the opposite.
    store(false);
    showSuccessToast(settingsText("Operation successful", "操作成功"));
}

void LyricStyleController::chooseColor(qint64 argb)
{
    // White is allowed by itself because it is this page's default. An entry with value 0 in the
    // primary colours is skipped, so 0 is refused and never stored as a colour.
    const bool known = argb == kWhite || std::any_of(primaryColorChoices().cbegin(), primaryColorChoices().cend(),
                                                     [argb](const NamedColor& c) { return c.argb != 0 && c.argb == argb; });
    if (!known)
        return;
    theme().playingLyricColor = argb;
    store(true);
}

void LyricStyleController::chooseSize(double size)
{
    // The match is exact: 24 is accepted, 23.9 is ignored and nothing is saved.
    const bool known = std::any_of(lyricSizeChoices().cbegin(), lyricSizeChoices().cend(),
                                   [size](const NamedSize& s) { return s.size == size; });
    if (!known)
        return;
    theme().playingLyricTextSize = size;
    store(true);
}

void LyricStyleController::chooseCentered(bool centered)
{
    theme().playingLyricCenter = centered;
    store(true);
}

} // namespace velorin
