/*
 * Applies list filters to songs already loaded, without a query. A song must pass each item, and
 * the first one it fails drops it. The overload taking a server only looks up the name of its
 * kind, which decides the rating scale, and hands over to the other one.
 */
#include "server/data/filter_songs.h"

#include "model/enum_meta.h"

#include <QRegularExpression>

namespace velorin {

namespace {

bool passes(const FilterItem& item, const SongRow& song, bool tenPointScale)
{
    switch (item.type) {
    case FilterType::keyword: {
        const QString keyword = item.value.toString().toLower();
        return song.title.toLower().contains(keyword) || song.artists.join(QLatin1Char('/')).toLower().contains(keyword)
            || song.album.toLower().contains(keyword);
    }
    case FilterType::favorite: return song.starred.has_value();
    case FilterType::multipleVersions: {
        // Matches a title holding a bracketed part, such as "Song (Live)", with either ASCII or
        // full-width brackets. Being static, the pattern is built only once.
        static const QRegularExpression versions(QStringLiteral("\\(.*\\)|（.*）"));
        return versions.match(song.title).hasMatch();
    }
    case FilterType::stars: {
        // The division drops the remainder: on the ten-point scale, ratings 6 and 7 both count as
        // 3 stars.
        const qint64 rating = tenPointScale ? song.rating / 2 : song.rating;
        return rating == item.value.toLongLong();
    }
    case FilterType::decade: {
        // An item whose value is not a DecadeRange has no years to compare with, so it lets the
        // song through.
        if (item.value.metaType() != QMetaType::fromType<DecadeRange>())
            return true;
        const DecadeRange decade = item.value.value<DecadeRange>();
        const qint64 year = song.year.value_or(1970);
        return year >= decade.firstYear && year <= decade.lastYear;
    }
    // Only the song's suffix is upper-cased, so the item's value must already be in capitals:
    // "FLAC" matches a stored "flac".
    case FilterType::fileType: return song.suffix.value_or(QString()).toUpper() == item.value.toString();
    default: return true;
    }
}

} // namespace

QList<SongRow> filterSongsInMemory(const QString& serverType, const std::optional<QList<FilterItem>>& filters,
    const QList<SongRow>& songs)
{
    if (!filters || filters->isEmpty())
        return songs;
    const bool tenPointScale = ratingScale(serverType) == 10.0;
    QList<SongRow> kept;
    for (const SongRow& song : songs) {
        bool ok = true;
        for (const FilterItem& item : *filters) {
            if (!passes(item, song, tenPointScale)) {
                ok = false;
                break;
            }
        }
        if (ok)
            kept.append(song);
    }
    return kept;
}

QList<SongRow> filterSongsInMemory(const MusicService& server, const std::optional<QList<FilterItem>>& filters,
    const QList<SongRow>& songs)
{
    return filterSongsInMemory(enumName(server.kind()), filters, songs);
}

} // namespace velorin
