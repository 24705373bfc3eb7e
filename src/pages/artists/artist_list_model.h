#pragma once

#include "database/artist_row.h"

#include <QAbstractListModel>

namespace velorin {

// The artists page's rows: what each row and grid tile shows of its artist.
class ArtistListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        SubtitleRole,
        CoverRole,
        PlaceholderRole,
        IndexLetterRole,
        ItemIdRole,
        HasDuplicatesRole,   // songs of the artist share a title
        InitialRole,
    };

    using QAbstractListModel::QAbstractListModel;

    const QList<ArtistRow>& rows() const { return m_rows; }
    void setRows(QList<ArtistRow> rows);
    // Redraws the row in place.
    void replaceRow(int index, const ArtistRow& row);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // "12 songs"; an absent count reads 0.
    static QString songCountText(const ArtistRow& row);
    // The first character of the name, or "#" without a name.
    static QString placeholderOf(const QString& name);
    // The upper-cased initial of the name's first character, its pinyin's for a Chinese one
    // ("周杰伦": "Z"), or "#" without a name.
    static QString initialOf(const QString& name);
    // What a CoverCard or CoverImage takes for the artist's picture.
    static QVariantMap coverRequestOf(const ArtistRow& row);

private:
    QList<ArtistRow> m_rows;
};

} // namespace velorin
