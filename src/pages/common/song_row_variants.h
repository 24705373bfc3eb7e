#pragma once

#include "database/song_row.h"

#include <QList>
#include <QVariantList>

namespace velorin {

// Song rows as a panel's property holds them (each a SongRow value); other values are skipped.
QVariantList songRowsToVariant(const QList<SongRow>& songs);
QList<SongRow> songRowsFromVariant(const QVariantList& songs);

} // namespace velorin
