#pragma once

#include "database/album_row.h"

#include <QAbstractListModel>

namespace velorin {

// Album tiles of the artist and genre pages.
class ArtistAlbumsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TitleRole = Qt::UserRole + 1, SubtitleRole, CoverRole, ItemIdRole };

    // What the line under a cover shows: the year (an artist's albums) or the artists (a genre's).
    enum class Subtitle { year, artists };

    explicit ArtistAlbumsModel(Subtitle subtitle = Subtitle::year, QObject* parent = nullptr)
        : QAbstractListModel(parent), m_subtitle(subtitle)
    {
    }

    const QList<AlbumRow>& rows() const { return m_rows; }
    // Takes the albums in the tab's order (sortByYear).
    void setRows(QList<AlbumRow> rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Highest year first; a year of 1970 or before is unknown and goes after every known year.
    static QList<AlbumRow> sortByYear(QList<AlbumRow> albums);
    // The year, or "Unknown" / "未知" for 1970 and before.
    static QString yearText(qint64 year);

private:
    Subtitle m_subtitle;
    QList<AlbumRow> m_rows;
};

} // namespace velorin
