#pragma once

#include <QString>
#include <QStringView>

namespace velorin {

// Whether a UTF-16 code unit is a Chinese character with a known reading ("〇" included).
// Surrogate halves are never Chinese.
bool isChineseChar(char16_t unit);

// Toneless pinyin of one character ("zhong"), empty when it is not a Chinese character.
QLatin1String pinyinSyllable(char16_t unit);

// Every Chinese character replaced by the first letter of its pinyin; everything else unchanged.
QString shortPinyin(QStringView text);

// Every Chinese character replaced by its full toneless syllable followed by `separator`
// when a non-Chinese unit or another syllable follows; everything else unchanged.
QString fullPinyin(QStringView text, QStringView separator = {});

// Short pinyin, lower-cased: the sort key of titles and names.
QString pinyinSortKey(QStringView text);

} // namespace velorin
