/*
 * Serves a flat list of album rows as tiles, turning a row into its texts and cover request only
 * when a view asks for them. The rows are shown in the order given, so a caller that wants them by
 * year runs sortByYear before setRows.
 */
#include "pages/artists/artist_albums_model.h"

#include "components/texts/app_texts.h"
#include "pages/albums/album_navigation.h"

#include <algorithm>

namespace velorin {

void ArtistAlbumsModel::setRows(QList<AlbumRow> rows)
{
    // The whole list is replaced, so views drop their old indexes; the swap has to stay between
    // the two reset calls.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int ArtistAlbumsModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a tile, and tiles have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ArtistAlbumsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const AlbumRow& album = m_rows.at(index.row());
    switch (role) {
    case TitleRole: return album.title;
    case SubtitleRole: return m_subtitle == Subtitle::year ? yearText(album.year) : albumArtistLine(album);
    case CoverRole: return albumCoverRequest(album);
    case ItemIdRole: return album.id;
    }
    return {};
}

QHash<int, QByteArray> ArtistAlbumsModel::roleNames() const
{
    return {{TitleRole, "title"}, {SubtitleRole, "subtitle"}, {CoverRole, "cover"}, {ItemIdRole, "itemId"}};
}

QList<AlbumRow> ArtistAlbumsModel::sortByYear(QList<AlbumRow> albums)
{
    // unknown years rank below every known one
    auto rank = [](const AlbumRow& album) { return album.year > 1970 ? album.year : qint64(0); };
    // The stable sort keeps the incoming order among equal ranks: years 1999, 0, 2010, 1970 become
    // 2010, 1999, 0, 1970.
    std::stable_sort(albums.begin(), albums.end(), [&rank](const AlbumRow& a, const AlbumRow& b) { return rank(a) > rank(b); });
    return albums;
}

QString ArtistAlbumsModel::yearText(qint64 year)
{
    // The same limit as in sortByYear, so the tiles reading "Unknown" are the ones sorted last.
    if (year > 1970)
        return QString::number(year);
    return AppTexts::chinese() ? QStringLiteral("未知") : QStringLiteral("Unknown");
}

} // namespace velorin
