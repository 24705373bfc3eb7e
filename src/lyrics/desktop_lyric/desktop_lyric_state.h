#pragma once

#include "settings/player_settings.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace velorin {

// What the desktop-lyric overlay shows: the main program sends the whole state each time.
struct DesktopLyricState {
    bool isPlaying = false;
    bool inSettingPage = false;
    bool inBackground = false;
    std::optional<QString> firstLine;
    std::optional<QString> secondLine;
    bool useLastLyric = true;
    std::optional<PlayerSettings> playerSettings;

    // All seven keys in their fixed order, null for an absent line or settings.
    QByteArray toJsonText() const;
    // Missing keys take their defaults; "playerSettings" is read with the settings' own reader,
    // which raises on values it refuses.
    static DesktopLyricState fromJson(const QJsonObject& json);

};

// The overlay's view of the states it has received.
class OverlayLyricState {
public:
    // Takes a received state: with useLastLyric, missing lines keep the shown ones; settings
    // replace the shown ones only when the state carries some.
    void receive(const DesktopLyricState& state);
    // Reads one channel message; anything but a JSON object, or an object whose settings cannot be
    // read, is ignored. Answers whether it was taken.
    bool receiveMessage(const QByteArray& message);

    const DesktopLyricState& state() const { return m_state; }
    const std::optional<PlayerSettings>& settings() const { return m_settings; }

    // Nothing is drawn before settings arrive or while the desktop lyric is off.
    bool visible() const;
    QString firstLine(bool chinese) const;
    // Shown only while playing and when the state has one.
    std::optional<QString> secondLine() const;
    // Where the first line starts, from the top of an overlay `height` pixels tall.
    double columnTop(double height) const;

private:
    DesktopLyricState m_state;
    std::optional<PlayerSettings> m_settings;
};

} // namespace velorin
