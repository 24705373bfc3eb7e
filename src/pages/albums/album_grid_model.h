#pragma once

#include "pages/albums/album_list_loader.h"

#include <QAbstractListModel>
#include <QPointer>

namespace velorin {

// The albums grid's rows over a loader: a further page (or the rows of an empty grid) is
// inserted at the end, an album changed elsewhere redraws in place, anything else resets the grid.
class AlbumGridModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TitleRole = Qt::UserRole + 1, SubtitleRole, CoverRole, ItemIdRole };

    explicit AlbumGridModel(QObject* parent = nullptr);

    void setLoader(AlbumListLoader* loader);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void onRowsChanged();

    QPointer<AlbumListLoader> m_loader;
    int m_count = 0;
    QString m_firstId; // the first row's id: a page-1 answer that changed it resets
    QMetaObject::Connection m_rowsChanged;
};

} // namespace velorin
