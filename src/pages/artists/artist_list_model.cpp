/*
 * Feeds artist rows to a Qt item view and derives what a tile shows from each row: its count text,
 * its placeholder character, its initial and its cover request. The row list is the only state; it
 * changes through setRows and replaceRow, which tell the view, and data() computes the derived
 * values on every read. The derivations are static, so ArtistDetailController can build its header
 * cover from a lone row without a model.
 */
#include "pages/artists/artist_list_model.h"

#include "components/texts/app_texts.h"
#include "model/count_texts.h"
#include "model/pinyin.h"

namespace velorin {

void ArtistListModel::setRows(QList<ArtistRow> rows)
{
    // Rows into an empty list come as an insertion: a reset would take the view back to its top,
    // away from the place it is being set back to.
    if (m_rows.isEmpty() && !rows.isEmpty()) {
        beginInsertRows({}, 0, int(rows.size()) - 1);
        m_rows = std::move(rows);
        endInsertRows();
        return;
    }
    // The reset covers the other cases: replacing rows already shown, and clearing the list.
    // Clearing first, as loadArtists does, is what makes the next fill arrive as an insertion.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// An index outside the list is ignored. The row count stays as it is, so a single dataChanged is
// enough and the view keeps its scroll position.
void ArtistListModel::replaceRow(int index, const ArtistRow& row)
{
    if (index < 0 || index >= m_rows.size())
        return;
    m_rows[index] = row;
    emit dataChanged(this->index(index), this->index(index));
}

int ArtistListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is one of the rows, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ArtistListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ArtistRow& row = m_rows.at(index.row());
    switch (role) {
    case NameRole: return row.name;
    case SubtitleRole: return songCountText(row);
    case CoverRole: return coverRequestOf(row);
    case PlaceholderRole: return placeholderOf(row.name);
    case InitialRole: return initialOf(row.name);
    case IndexLetterRole: return row.indexType;
    case ItemIdRole: return row.itemId;
    case HasDuplicatesRole: return row.hasDuplicates;
    }
    return {};
}

QHash<int, QByteArray> ArtistListModel::roleNames() const
{
    return {{NameRole, "name"}, {SubtitleRole, "subtitle"}, {CoverRole, "cover"},
            {PlaceholderRole, "placeholder"}, {IndexLetterRole, "indexLetter"}, {ItemIdRole, "itemId"},
            {HasDuplicatesRole, "hasDuplicates"}, {InitialRole, "initial"}};
}

QString ArtistListModel::songCountText(const ArtistRow& row)
{
    return velorin::songCountText(row.songCount.value_or(0));
}

// Spaces around the name are trimmed first, so " abba" gives "a" and a name of blanks counts as no
// name.
QString ArtistListModel::placeholderOf(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("#");
    // a character outside the BMP is two code units
    return trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? trimmed.left(2) : trimmed.left(1);
}

QString ArtistListModel::initialOf(const QString& name)
{
    return shortPinyin(placeholderOf(name)).toUpper();
}

QVariantMap ArtistListModel::coverRequestOf(const ArtistRow& row)
{
    QVariantMap cover{{QStringLiteral("coverType"), QStringLiteral("artist")},
                      {QStringLiteral("itemId"), row.itemId},
                      {QStringLiteral("title"), row.name},
                      {QStringLiteral("artist"), row.name},
                      {QStringLiteral("serverId"), row.serverId}};
    // The key is left out when there is no image, so a reader can tell by its absence instead of
    // meeting an empty id.
    if (row.artistImageUrl && !row.artistImageUrl->isEmpty())
        cover.insert(QStringLiteral("coverArtId"), *row.artistImageUrl);
    return cover;
}

} // namespace velorin
