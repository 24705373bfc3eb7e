/*
 * Holds the rules and display texts that belong to the enumerations: icons, play mode order, theme
 * brightness, download state, rating weights and labels. The functions depend only on their
 * arguments. Labels take the language as a flag from the caller and do not look up the text set in
 * force. The switches have no default branch, so a compiler can warn when a new value is left out;
 * the return after each switch covers values outside the enumeration.
 */
#include "model/enums.h"

#include "model/count_texts.h"

namespace velorin {

namespace {
// Both texts are decoded as UTF-8, so the Chinese literals must reach the program in that
// encoding.
QString pick(bool chinese, const char* en, const char* zh)
{
    return chinese ? QString::fromUtf8(zh) : QString::fromUtf8(en);
}
} // namespace

QString playModeIcon(PlayMode mode)
{
    switch (mode) {
    case PlayMode::all: return QStringLiteral("repeat");
    case PlayMode::shuffle: return QStringLiteral("shuffle");
    case PlayMode::one: return QStringLiteral("repeat_one");
    }
    return QStringLiteral("repeat");
}

PlayMode nextPlayMode(PlayMode mode)
{
    // Steps in declaration order and wraps at the end: with three modes, index 2 gives 3 % 3 = 0.
    // Reordering the enumeration therefore changes the cycle.
    return static_cast<PlayMode>((enumIndex(mode) + 1) % enumCount<PlayMode>());
}

Brightness themeBrightness(ThemeType theme, Brightness systemBrightness)
{
    // Only systemTheme looks at systemBrightness; the default theme counts as dark, as does an
    // unknown value.
    switch (theme) {
    case ThemeType::lightTheme: return Brightness::light;
    case ThemeType::systemTheme: return systemBrightness;
    case ThemeType::defaultTheme:
    case ThemeType::darkTheme: return Brightness::dark;
    }
    return Brightness::dark;
}

bool isActiveDownload(DownloadStatus status)
{
    // A download that is still waiting counts as active, not just one that is transferring.
    return status == DownloadStatus::pending || status == DownloadStatus::downloading;
}

// The gaps between weights matter wherever they are added: loved and inPlaylist make 4 + 3 = 7,
// still under maxBitrate at 8, but earliestReleaseDate lifts them to 9. The cases are not listed
// in weight order. An unknown reason weighs 0.
int rateReasonWeight(RateReason reason)
{
    // Quality first, then what the user did with the copy, then naming.
    switch (reason) {
    case RateReason::maxBitrate: return 8;
    case RateReason::earliestReleaseDate: return 2;
    case RateReason::loved: return 4;
    case RateReason::inPlaylist: return 3;
    case RateReason::sameAlbumName: return 1;
    }
    return 0;
}

QString enumLabel(DesktopLyricDisplayType value, bool chinese)
{
    switch (value) {
    case DesktopLyricDisplayType::singleLine: return pick(chinese, "Single Line", "单行歌词");
    case DesktopLyricDisplayType::doubleLine: return pick(chinese, "Double Line", "双行歌词");
    case DesktopLyricDisplayType::singleLineWithTranslation:
        return pick(chinese, "Single Line with Translation", "单行歌词+翻译");
    }
    // Reached only by a value outside the enumeration, such as one cast from a bad index. enumName
    // then gives the number as text, so 7 shows as "7". The other labels fall back the same way.
    return enumName(value);
}

QString enumLabel(ThemeType value, bool chinese)
{
    switch (value) {
    case ThemeType::defaultTheme: return pick(chinese, "Default Theme", "默认主题");
    case ThemeType::lightTheme: return pick(chinese, "Light Theme", "浅色主题");
    case ThemeType::darkTheme: return pick(chinese, "Dark Theme", "深色主题");
    case ThemeType::systemTheme: return pick(chinese, "Follow System", "跟随系统");
    }
    return enumName(value);
}

QString enumLabel(AlbumCoverStyle value, bool chinese)
{
    switch (value) {
    case AlbumCoverStyle::circle: return pick(chinese, "Circle", "圆形");
    case AlbumCoverStyle::square: return pick(chinese, "Square", "方形");
    }
    return enumName(value);
}

QString enumLabel(HomeSuggestionType value, bool chinese)
{
    switch (value) {
    case HomeSuggestionType::song: return pick(chinese, "Song", "歌曲");
    case HomeSuggestionType::album: return pick(chinese, "Album", "专辑");
    }
    return enumName(value);
}

QString enumLabel(TranslationType value, bool chinese)
{
    switch (value) {
    case TranslationType::none: return pick(chinese, "None", "无");
    case TranslationType::google: return pick(chinese, "Google Translate", "谷歌翻译");
    case TranslationType::baidu: return pick(chinese, "Baidu Translate", "百度翻译");
    }
    return enumName(value);
}

// The language names are themselves translated, so zhCn reads "Chinese" in English and "中文" in
// Chinese.
QString enumLabel(TargetLanguage value, bool chinese)
{
    switch (value) {
    case TargetLanguage::zhCn: return pick(chinese, "Chinese", "中文");
    case TargetLanguage::enUs: return pick(chinese, "English", "英文");
    }
    return enumName(value);
}

QString enumLabel(FeedbackType value, bool chinese)
{
    switch (value) {
    case FeedbackType::problem: return pick(chinese, "Problem Feedback", "问题反馈");
    case FeedbackType::suggestion: return pick(chinese, "Feature Request", "功能建议");
    case FeedbackType::other: return pick(chinese, "Other", "其他");
    }
    return enumName(value);
}

QString enumLabel(NowPlayingTab value, bool chinese)
{
    switch (value) {
    case NowPlayingTab::recommend: return pick(chinese, "Suggestion", "推荐");
    case NowPlayingTab::songs: return pick(chinese, "Song", "歌曲");
    case NowPlayingTab::lyrics: return pick(chinese, "Lyrics", "歌词");
    }
    return enumName(value);
}

// playlistCount is used by inPlaylist alone; for other reasons its value has no effect.
QString enumLabel(RateReason value, bool chinese, int playlistCount)
{
    switch (value) {
    case RateReason::maxBitrate: return pick(chinese, "Higher bitrate", "比特率较高");
    case RateReason::earliestReleaseDate: return pick(chinese, "Earlier release date", "发行时间较早");
    case RateReason::loved: return pick(chinese, "Starred", "已收藏");
    case RateReason::inPlaylist:
        // The count has to be built into the text, so pick with its fixed strings does not fit. A
        // count of 1 gives "Added to 1 playlist", and 3 gives "已加入3个歌单".
        return chinese ? QStringLiteral("已加入%1个歌单").arg(playlistCount)
                       : QStringLiteral("Added to ") + englishCount(playlistCount, QStringLiteral("playlist"), QStringLiteral("playlists"));
    case RateReason::sameAlbumName: return pick(chinese, "Same as album name", "与专辑名相同");
    }
    return enumName(value);
}

} // namespace velorin
