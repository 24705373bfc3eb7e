/*
 * Supplies the player views' texts. Each getter hands an English and a Chinese literal to the
 * local pick(), which asks appLocalizations() for the one that fits. Nothing is cached, so a call
 * after a locale change returns the new language.
 */
#include "pages/player_bar/player_texts.h"

#include "model/app_localizations.h"

namespace velorin {
namespace {

// Both literals are converted before the choice is made. They are read as UTF-8, so this source
// has to stay UTF-8 encoded or the Chinese texts break.
QString pick(const char* en, const char* zh)
{
    return appLocalizations().pick(QString::fromUtf8(en), QString::fromUtf8(zh));
}

} // namespace

QString PlayerTexts::productName() { return pick("Velorin", "Velorin"); }
QString PlayerTexts::connectYourMusic() { return pick("Connect your music", "连接你的音乐"); }
QString PlayerTexts::songName() { return pick("Song Name", "歌曲名"); }
QString PlayerTexts::artistName() { return pick("Artist Name", "歌手名"); }
QString PlayerTexts::playQueue() { return pick("Play Queue", "播放列表"); }
QString PlayerTexts::sleepHeader() { return pick("Please select how long until playback stops", "请选择多久后停止播放"); }
QString PlayerTexts::stopWhenSongEnds() { return pick("Stop when current song ends", "播完当前歌曲后停止播放"); }
QString PlayerTexts::isCounting() { return pick("Is counting, do you want to cancel?", "当前正在计时，是否要取消？"); }
QString PlayerTexts::yes() { return pick("Yes", "是"); }
QString PlayerTexts::no() { return pick("No", "否"); }
QString PlayerTexts::speed() { return pick("Speed", "播放速度"); }
QString PlayerTexts::noLyrics() { return pick("No lyrics", "暂无歌词"); }
QString PlayerTexts::adjustLyrics() { return pick("Adjust Lyrics", "调整歌词"); }
QString PlayerTexts::switchLyrics() { return pick("Switch Lyrics", "切换歌词"); }
QString PlayerTexts::suggestion() { return pick("Suggestion", "推荐"); }
QString PlayerTexts::song() { return pick("Song", "歌曲"); }
QString PlayerTexts::lyrics() { return pick("Lyrics", "歌词"); }
QString PlayerTexts::transcodingShort() { return pick("Transcoding", "转码中"); }
QString PlayerTexts::timer() { return pick("Timer", "定时停止"); }

QString PlayerTexts::playModeLabel(int mode)
{
    switch (mode) {
    case 1: return pick("Shuffle Play", "随机播放");
    case 2: return pick("Single Loop", "单曲循环");
    // Mode 0 and any value without a case of its own read as sequential play.
    default: return pick("Sequential Play", "顺序播放");
    }
}

QString PlayerTexts::yearSubtitle(int year)
{
    // Prefix and value are picked separately, since a number needs no translation: 1999 gives
    // "year: 1999", 1970 gives "year: Unknown".
    return pick("year: ", "年代: ") + (year <= 1970 ? pick("Unknown", "未知") : QString::number(year));
}

} // namespace velorin
