/*
 * Converts the desktop-lyric state to and from JSON and merges received states into what the
 * overlay displays. A message is parsed, turned into a state and then merged with the one held,
 * and the display getters read the result. Settings are held apart from the state, so a message
 * without them does not lose the earlier ones.
 */
#include "lyrics/desktop_lyric/desktop_lyric_state.h"

#include "model/ordered_json.h"

#include <QJsonDocument>

#include <exception>

namespace velorin {

namespace {

bool flag(const QJsonObject& json, const char* key, bool fallback)
{
    // Strict about type: 1 or "true" is no boolean and takes the fallback.
    const QJsonValue value = json.value(QLatin1String(key));
    return value.isBool() ? value.toBool() : fallback;
}

std::optional<QString> line(const QJsonObject& json, const char* key)
{
    // Null, a missing key and other types all mean no line, but an empty string is a line and will
    // replace the one shown.
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isString())
        return value.toString();
    return std::nullopt;
}

} // namespace

QByteArray DesktopLyricState::toJsonText() const
{
    return orderedJsonText({
        {QStringLiteral("isPlaying"), isPlaying},
        {QStringLiteral("inSettingPage"), inSettingPage},
        {QStringLiteral("inBackground"), inBackground},
        {QStringLiteral("firstLine"), jsonOf(firstLine)},
        {QStringLiteral("secondLine"), jsonOf(secondLine)},
        {QStringLiteral("useLastLyric"), useLastLyric},
        {QStringLiteral("playerSettings"), playerSettings ? QJsonValue(playerSettings->toJson()) : QJsonValue()},
    });
}

DesktopLyricState DesktopLyricState::fromJson(const QJsonObject& json)
{
    DesktopLyricState s;
    s.isPlaying = flag(json, "isPlaying", false);
    s.inSettingPage = flag(json, "inSettingPage", false);
    s.inBackground = flag(json, "inBackground", false);
    s.firstLine = line(json, "firstLine");
    s.secondLine = line(json, "secondLine");
    s.useLastLyric = flag(json, "useLastLyric", true);
    // The null that toJsonText writes for absent settings is not an object, so it reads back as
    // none.
    const QJsonValue settings = json.value(QLatin1String("playerSettings"));
    if (settings.isObject())
        s.playerSettings = PlayerSettings::fromJson(settings.toObject());
    return s;
}

void OverlayLyricState::receive(const DesktopLyricState& incoming)
{
    // Merged in a copy, because the old state is still needed to fill the gaps. If "A" is shown
    // and a pause arrives without lines, "A" is kept with useLastLyric on and cleared with it off.
    DesktopLyricState next = incoming;
    if (next.useLastLyric) {
        if (!next.firstLine)
            next.firstLine = m_state.firstLine;
        if (!next.secondLine)
            next.secondLine = m_state.secondLine;
    }
    if (next.playerSettings)
        m_settings = next.playerSettings;
    m_state = std::move(next);
}

bool OverlayLyricState::receiveMessage(const QByteArray& message)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(message, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    try {
        // The state is fully read before receive runs, so refused settings leave the held state
        // and settings unchanged.
        receive(DesktopLyricState::fromJson(doc.object()));
    } catch (const std::exception&) {
        // settings the reader refuses (a display type out of range): the whole message is dropped
        return false;
    }
    return true;
}

bool OverlayLyricState::visible() const
{
    return m_settings && m_settings->enableDesktopLyric;
}

QString OverlayLyricState::firstLine(bool chinese) const
{
    // While paused the held line is hidden behind a hint, not erased.
    if (m_state.isPlaying)
        return m_state.firstLine.value_or(QString());
    if (m_state.inBackground)
        return chinese ? QStringLiteral("音乐已暂停，即将隐藏桌面歌词")
                       : QStringLiteral("Music is paused, desktop lyrics will be hidden soon");
    return chinese ? QStringLiteral("将在歌曲播放时显示歌词") : QStringLiteral("Lyrics will be displayed when the song is playing");
}

std::optional<QString> OverlayLyricState::secondLine() const
{
    if (!m_state.isPlaying)
        return std::nullopt;
    return m_state.secondLine;
}

double OverlayLyricState::columnTop(double height) const
{
    const PlayerSettings settings = m_settings.value_or(PlayerSettings{});
    // An offset beyond the overlay's height is replaced by a place two text heights and 4 pixels
    // above the bottom: height 600, offset 900 and text size 30 give 536. Until settings arrive,
    // the defaults of PlayerSettings are used.
    if (height < settings.desktopLyricOffset)
        return height - 2 * settings.desktopLyricTextSize - 4;
    return settings.desktopLyricOffset;
}

} // namespace velorin
