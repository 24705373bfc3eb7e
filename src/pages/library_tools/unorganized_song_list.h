#pragma once

#include "database/song_row.h"

#include <QAbstractListModel>

namespace velorin {

// The rows of the unorganized songs page: per song its title line, added time and path (empty
// when it has none), made for the rows in view only.
class UnorganizedSongList : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TitleRole = Qt::UserRole + 1, TimeRole, PathRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setSongs(QList<SongRow> songs);

private:
    QList<SongRow> m_songs;
};

} // namespace velorin
