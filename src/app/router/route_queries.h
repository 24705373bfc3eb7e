#pragma once

#include "app/router/cover_palette.h"
#include "database/artist_row.h"

#include <QMetaType>
#include <QVariantMap>

namespace velorin {

// An artist row from a location's query, whose keys are the columns of table artist. Texts
// default to "", "index_type" to "#", "album_count" to 0; the optional numbers are none when
// absent or empty; the dates none when absent or unreadable.
ArtistRow artistRowFromQuery(const QVariantMap& query);

// The palette from the same query: "isDark" only for exactly "true"; each colour none when
// absent or empty, else the 32-bit ARGB value the text holds as an integer.
CoverPalette coverPaletteFromQuery(const QVariantMap& query);

// The writers of the same keys: every value is text; an absent optional is written empty, dates
// in the database's date text.
QVariantMap artistRowToQuery(const ArtistRow& row);
// "isDark" "true" or "false"; each colour its 32-bit ARGB value in decimal, or empty.
QVariantMap coverPaletteToQuery(const CoverPalette& palette);

} // namespace velorin

Q_DECLARE_METATYPE(velorin::ArtistRow)
Q_DECLARE_METATYPE(velorin::CoverPalette)
