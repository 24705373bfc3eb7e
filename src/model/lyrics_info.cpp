/*
 * Measures what share of a lyric is written in Latin letters, compares a lyric with its
 * translation by it, and prints both records as text.
 */
#include "model/lyrics_info.h"

#include "model/text_form.h"

namespace velorin {

QString LyricsInfo::toString() const
{
    return TextForm(QStringLiteral("LyricsInfo{"), QStringLiteral("}"))
        .add("title", title)
        .add("artist", artist)
        .add("id", id)
        .add("plugin", plugin)
        .add("lyric", lyric)
        .text();
}

double latinLetterShare(const QString& text)
{
    qsizetype length = 0;
    qsizetype latin = 0;
    for (QChar c : text) {
        if (c.isSpace())
            continue;
        // Counts UTF-16 units, so "Hi 你好" gives 2 of 4, a share of 0.5. Digits, punctuation and
        // accented letters raise the length only.
        ++length;
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
            ++latin;
    }
    return length == 0 ? 0.0 : static_cast<double>(latin) / static_cast<double>(length);
}

double TranslationLyrics::diffRatio() const
{
    // Lies between -1 and 1: an English lyric with a Chinese translation comes near 1.
    return latinLetterShare(lyric) - latinLetterShare(translation);
}

QString TranslationLyrics::toString() const
{
    return TextForm(QStringLiteral("TranslationLyrics{"), QStringLiteral("}"))
        .add("lyric", lyric)
        .add("translation", translation)
        .add("diffRatio", diffRatio())
        .text();
}

} // namespace velorin
