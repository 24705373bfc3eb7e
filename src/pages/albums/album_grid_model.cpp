/*
 * Turns the loader's single rowsChanged signal into the insert, redraw or reset that a view
 * expects, by comparing the new count and first id with those remembered from the last change. The
 * remembered count is what the view is told, and it changes only between the begin and end calls.
 * The row contents are not copied: data() reads them from the loader.
 */
#include "album_grid_model.h"

#include "pages/albums/album_navigation.h"

namespace velorin {

AlbumGridModel::AlbumGridModel(QObject* parent) : QAbstractListModel(parent) {}

void AlbumGridModel::setLoader(AlbumListLoader* loader)
{
    beginResetModel();
    // Without this the previous loader, if still alive, would go on driving the model.
    disconnect(m_rowsChanged);
    m_loader = loader;
    m_count = loader ? loader->count() : 0;
    m_firstId = m_count > 0 ? loader->rows().first().id : QString();
    if (loader)
        m_rowsChanged = connect(loader, &AlbumListLoader::rowsChanged, this, &AlbumGridModel::onRowsChanged);
    endResetModel();
}

void AlbumGridModel::onRowsChanged()
{
    const int count = m_loader ? m_loader->count() : 0;
    const QString firstId = count > 0 ? m_loader->rows().first().id : QString();
    // A page above 1 with the same first id means that rows were added behind the known ones:
    // going from 100 to 200 rows inserts 100 to 199.
    const bool samePrefix = firstId == m_firstId && m_loader && m_loader->page() > 1;
    // rows into an empty grid come as an insertion too: a reset would take the view back to
    // its top, away from the place it is being set back to
    if (count > m_count && (m_count == 0 || samePrefix)) {
        beginInsertRows({}, m_count, count - 1);
        m_count = count;
        endInsertRows();
    } else if (count == m_count && firstId == m_firstId && count > 0) {
        // The signal does not say which album changed, so all rows are redrawn.
        emit dataChanged(index(0), index(count - 1));
    } else {
        beginResetModel();
        m_count = count;
        endResetModel();
    }
    m_firstId = firstId;
}

int AlbumGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_count;
}

QVariant AlbumGridModel::data(const QModelIndex& index, int role) const
{
    // Checks the loader's own count, not m_count, since the loader's rows may already have shrunk
    // before the model hears of it.
    if (!m_loader || !index.isValid() || index.row() >= m_loader->count())
        return {};
    const AlbumRow& album = m_loader->rows().at(index.row());
    switch (role) {
    case TitleRole: return album.title;
    case SubtitleRole: return albumArtistLine(album);
    case CoverRole: return albumCoverRequest(album);
    case ItemIdRole: return album.id;
    default: return {};
    }
}

QHash<int, QByteArray> AlbumGridModel::roleNames() const
{
    return {{TitleRole, "title"}, {SubtitleRole, "subtitle"}, {CoverRole, "cover"}, {ItemIdRole, "itemId"}};
}

} // namespace velorin
