/*
 * Reads and writes the lyric options straight in the GlobalSettings singleton, so the getters show
 * a new value as soon as a setter has stored it. A desktop-lyric change runs in three steps: write
 * the setting, push a preview through DesktopLyricSync, emit changed() so bindings read again.
 * Switches, menu choices and the reset save at once, while slider moves share one restarting timer
 * that saves after they stop. m_inSight decides whether the sync is told that the settings page is
 * showing, and it has to return to false before the controller goes away.
 */
#include "lyrics_settings_controller.h"

#include "base/logging.h"
#include "lyrics/desktop_lyric/desktop_lyric_sync.h"
#include "model/app_localizations.h"
#include "pages/player_bar/active_player.h"
#include "pages/settings/settings_texts.h"
#include "player/player_backend.h"
#include "player/player_service.h"
#include "settings/global_settings.h"

#include <cmath>

namespace velorin {
namespace {

// Hands out a reference, so an assignment through it changes the live settings; writing them to
// storage still takes a savePlayerSettings() call.
PlayerSettings& player() { return GlobalSettings::instance().player; }

// Serves both as the swatches shown and as the list chooseColor() accepts, so a colour added here
// becomes selectable without another change.
const QList<qint64>& paletteColors()
{
    static const QList<qint64> colors{
        0xFFFFFFFF, 0xFF000000, 0xFF3897F1, 0xFF70C04F, 0xFFFDCB5C, 0xFFFC8D33, 0xFFED4A57, 0xFFD1086A, 0xFFA208BA,
        0xFFED0014, 0xFFEC858E, 0xFFFFD3D4, 0xFFFEDBB3, 0xFFFFC482, 0xFFD29046, 0xFF99643A, 0xFF432324, 0xFF1C4928,
    };
    return colors;
}

} // namespace

LyricsSettingsController::LyricsSettingsController(QObject* parent) : LyricsSettingsController(programDesktopLyricSync(), parent) {}

// The sync may be null, and this class never deletes it. The timer is single-shot, so one burst of
// slider moves ends in one save.
LyricsSettingsController::LyricsSettingsController(DesktopLyricSync* sync, QObject* parent) : QObject(parent), m_sync(sync)
{
    m_saver.setSingleShot(true);
    m_saver.setInterval(1000);
    connect(&m_saver, &QTimer::timeout, this, [] { GlobalSettings::instance().savePlayerSettings(); });
}

LyricsSettingsController::~LyricsSettingsController()
{
    // a drag that has not been stored yet still is
    if (m_saver.isActive())
        GlobalSettings::instance().savePlayerSettings();
    setInSight(false);
}

// Repeating the current value returns early, so the sync and the bindings hear only of real
// changes.
void LyricsSettingsController::setInSight(bool inSight)
{
    if (inSight == m_inSight)
        return;
    m_inSight = inSight;
    // A page left below others, or under the full-screen player, previews nothing: the overlay
    // would cover the window in front.
    if (m_sync)
        m_sync->setInSettingPage(inSight);
    emit inSightChanged();
}

QVariantMap LyricsSettingsController::texts()
{
    return settingsTexts({
        {"title", "Lyric Settings", "歌词设置"},
        {"notify", "Lyrics Notify", "歌词通知"},
        {"ignoreShort", "Ignore Short Lyrics", "忽略短歌词"},
        {"desktopLyric", "Desktop Lyric", "桌面歌词"},
        {"reset", "Reset Configuration", "重置配置"},
        {"displayType", "Display Type", "展示类型"},
        {"height", "Height", "高度"},
        {"opacity", "Opacity", "透明度"},
        {"fontSize", "Font Size", "字号"},
        {"color", "Color", "颜色"},
    });
}

bool LyricsSettingsController::lyricsNotify() const { return player().enableLockLyric; }
bool LyricsSettingsController::ignoreShortLyrics() const { return GlobalSettings::instance().lyrics.ignoreShortLyrics; }
bool LyricsSettingsController::desktopLyric() const { return player().enableDesktopLyric; }

// Reads the language at each call, but bindings refresh only when changed() is emitted.
QString LyricsSettingsController::displayTypeText() const
{
    return enumLabel(player().desktopLyricDisplayType, appLocalizations().isChinese());
}

// The integer in "value" is what the page hands back to chooseDisplayType(); the order of the list
// here is the order of the menu.
QVariantList LyricsSettingsController::displayTypeOptions() const
{
    QVariantList rows;
    for (DesktopLyricDisplayType type : {DesktopLyricDisplayType::singleLine, DesktopLyricDisplayType::doubleLine,
                                         DesktopLyricDisplayType::singleLineWithTranslation})
        rows << QVariantMap{{QStringLiteral("label"), enumLabel(type, appLocalizations().isChinese())},
                            {QStringLiteral("value"), int(type)},
                            {QStringLiteral("current"), type == player().desktopLyricDisplayType}};
    return rows;
}

double LyricsSettingsController::offset() const { return player().desktopLyricOffset; }
double LyricsSettingsController::opacity() const { return player().desktopLyricOpacity; }
double LyricsSettingsController::textSize() const { return player().desktopLyricTextSize; }
// The setting is a 64-bit integer, and the cast keeps its low 32 bits as AARRGGBB. fromRgba()
// keeps the alpha byte, which the plain QColor(QRgb) constructor would ignore.
QColor LyricsSettingsController::textColor() const { return QColor::fromRgba(QRgb(player().desktopLyricTextColor)); }

QVariantList LyricsSettingsController::palette()
{
    QVariantList colors;
    for (qint64 argb : paletteColors())
        colors << QColor::fromRgba(QRgb(argb));
    return colors;
}

// Builds the state from the settings as they stand, so callers must write the new value first.
// Without a sync it does nothing, and the setters still store and announce their change.
void LyricsSettingsController::sendPreview()
{
    if (!m_sync)
        return;
    DesktopLyricState state;
    // There may be no active player; isPlaying is then false and the preview is still sent.
    PlayerBackend* active = activePlayerOrNone(PlayerService::instance());
    state.isPlaying = active && active->isPlaying();
    state.inSettingPage = true;
    state.inBackground = m_sync->inBackground();
    state.useLastLyric = true;
    state.playerSettings = player();
    m_sync->sendDesktopLyricState(state);
}

// The preview and the bindings follow each move, but start() on a running timer begins the wait
// again. Moves at 0, 300 and 900 ms therefore give a single save at about 1900 ms.
void LyricsSettingsController::afterSlider()
{
    sendPreview();
    m_saver.start();
    emit changed();
}

void LyricsSettingsController::setLyricsNotify(bool on)
{
    player().enableLockLyric = on;
    GlobalSettings::instance().savePlayerSettings();
    emit changed();
}

void LyricsSettingsController::setIgnoreShortLyrics(bool on)
{
    GlobalSettings::instance().lyrics.ignoreShortLyrics = on;
    GlobalSettings::instance().saveLyricsSettings();
    emit changed();
}

// The sync is called directly here, not through setInSight(), whose early return would swallow a
// repeated true and whose signal would report a change of visibility that did not happen.
void LyricsSettingsController::setDesktopLyric(bool on)
{
    player().enableDesktopLyric = on;
    GlobalSettings::instance().savePlayerSettings();
    if (m_sync && m_inSight) {
        // the page stays open: re-entering it opens the overlay now that it is on, or closes it
        m_sync->setInSettingPage(false);
        m_sync->setInSettingPage(true);
        if (on)
            sendPreview();
    }
    emit changed();
}

void LyricsSettingsController::chooseDisplayType(int type)
{
    // The range test relies on singleLine being the lowest enumerator and
    // singleLineWithTranslation the highest. A new display type has to fit between them or move a
    // bound, and also be added to displayTypeOptions().
    if (type < int(DesktopLyricDisplayType::singleLine) || type > int(DesktopLyricDisplayType::singleLineWithTranslation))
        return;
    player().desktopLyricDisplayType = DesktopLyricDisplayType(type);
    // The label is read back from the settings, so this must follow the assignment to log the new
    // type.
    logInfo(QStringLiteral("修改桌面歌词显示类型为：") + displayTypeText());
    GlobalSettings::instance().savePlayerSettings();
    sendPreview();
    emit changed();
}

// Negative and non-finite values are dropped, leaving the stored offset and the timer untouched.
// No upper limit is applied here; offsetMaximum() supplies the slider's end.
void LyricsSettingsController::moveOffset(double value)
{
    if (!std::isfinite(value) || value < 0)
        return;
    player().desktopLyricOffset = value;
    afterSlider();
}

void LyricsSettingsController::moveOpacity(double value)
{
    // NaN has to be caught before the clamp, since std::clamp would return it unchanged. Finite
    // values are limited instead of refused: 1.3 is stored as 1.0.
    if (!std::isfinite(value))
        return;
    player().desktopLyricOpacity = std::clamp(value, 0.0, 1.0);
    afterSlider();
}

void LyricsSettingsController::moveTextSize(double value)
{
    if (!std::isfinite(value))
        return;
    // Sizes stay within 10 to 50, so 8 becomes 10 and 64 becomes 50.
    player().desktopLyricTextSize = std::clamp(value, 10.0, 50.0);
    afterSlider();
}

void LyricsSettingsController::chooseColor(const QColor& color)
{
    // rgba() is unsigned, so widening it keeps it positive and comparable with the palette: opaque
    // white is 4294967295 on both sides, not -1. The alpha counts too, so a half-transparent
    // palette colour is refused.
    const qint64 argb = qint64(color.rgba());
    if (!paletteColors().contains(argb))
        return;
    player().desktopLyricTextColor = argb;
    sendPreview();
    GlobalSettings::instance().savePlayerSettings();
    emit changed();
}

// Takes the defaults from a freshly constructed PlayerSettings, so they are not repeated here.
// Just the five appearance values are restored; the desktop-lyric and notification switches keep
// their state.
void LyricsSettingsController::resetDesktopLyric()
{
    const PlayerSettings defaults;
    PlayerSettings& p = player();
    p.desktopLyricDisplayType = defaults.desktopLyricDisplayType;
    p.desktopLyricOffset = defaults.desktopLyricOffset;
    p.desktopLyricOpacity = defaults.desktopLyricOpacity;
    p.desktopLyricTextSize = defaults.desktopLyricTextSize;
    p.desktopLyricTextColor = defaults.desktopLyricTextColor;
    sendPreview();
    // A slider save still waiting would only repeat the one made on the next line.
    m_saver.stop();
    GlobalSettings::instance().savePlayerSettings();
    emit changed();
}

double LyricsSettingsController::offsetMaximum(double windowHeight) const
{
    // Keeps a stored offset within the slider's range after the window shrinks. A height of 800
    // gives 700, but with a stored offset of 750 the end is 750.
    return std::max(windowHeight - 100.0, offset());
}

} // namespace velorin
