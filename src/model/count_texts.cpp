/*
 * Writes counts with their noun: the text set in force picks Chinese, which has no plural form, or
 * English, which goes through englishCount.
 */
#include "model/count_texts.h"

#include "model/app_localizations.h"

namespace velorin {

QString englishCount(qint64 n, const QString& one, const QString& many)
{
    return QString::number(n) + u' ' + (n == 1 ? one : many);
}

QString songCountText(qint64 n)
{
    return appLocalizations().isChinese() ? QString::number(n) + QStringLiteral(" 首歌曲")
                                          : englishCount(n, QStringLiteral("song"), QStringLiteral("songs"));
}

} // namespace velorin
