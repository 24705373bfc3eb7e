/*
 * Turns durations, gain values and file paths into the strings a song page shows or links to, each
 * from its arguments alone.
 */
#include "pages/song_info/song_info_texts.h"

#include <QLocale>
#include <QUrl>
#include <QUrlQuery>

namespace velorin {

QString formatMinutesSeconds(qint64 seconds)
{
    // A negative length counts as zero. The width of two is a minimum, so 6000 seconds give
    // "100:00".
    seconds = std::max<qint64>(0, seconds);
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString formatGainValue(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // A whole number prints without a point, so 3 becomes "3.0"; exponent forms, "nan" and "inf"
    // are caught by their letters and stay as they are.
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i'))
        text += QStringLiteral(".0");
    return text;
}

QString customSongPageLink(const CustomApiSettings& settings, const QString& path)
{
    QString target = path;
    if (const auto rule = settings.songDetailPathRule(); rule && !rule->pattern.isEmpty()) {
        const qsizetype at = target.indexOf(rule->pattern);
        if (at >= 0)
            target.replace(at, rule->pattern.size(), rule->replacement);
    }
    QUrl url(settings.songDetailUrl.value_or(QString()));
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("target"), QStringLiteral("detail"));
    // Encoded beforehand because QUrlQuery leaves a "+" alone and would take a "%41" in the file
    // name as already encoded.
    query.addQueryItem(QStringLiteral("path"), QString::fromUtf8(QUrl::toPercentEncoding(target)));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url.toString(QUrl::FullyEncoded);
}

} // namespace velorin
