#pragma once

#include "database/artist_row.h"
#include "database/sql_filters.h"
#include "server/music_service.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <memory>
#include <optional>

namespace velorin {

// The whole artist list, sorted by index letter: from the server in direct mode or when forced
// (pages of 500, each stored in its own batch), else, or when that fails, from the database.
QCoro::Task<QList<ArtistRow>> artistsExt(std::shared_ptr<MusicService> server,
    std::optional<QList<FilterItem>> filters = std::nullopt, bool force = false);
// Ordered by index letter, then name. `serverType` picks the rating scale (the current kind when absent).
QCoro::Task<QList<ArtistRow>> localArtists(QList<FilterItem> filters, std::optional<QString> serverType = std::nullopt);

// Always asks the server (Audio Station by name when one is given); none on any failure or
// when the server no longer has the artist (its row is then deleted).
QCoro::Task<std::optional<ArtistRow>> artistDetailExt(std::shared_ptr<MusicService> server, QString artistId,
    std::optional<QString> artistName = std::nullopt);
// By the server's artist id, within one server and section.
QCoro::Task<std::optional<ArtistRow>> artistRowByItemId(QString artistItemId, QString sectionId, QString serverId);
QCoro::Task<int> deleteArtistRow(QString artistItemId, QString sectionId, QString serverId);
QCoro::Task<qint64> saveArtist(ArtistRow artist);
// One batch.
QCoro::Task<> saveArtists(QList<ArtistRow> artists);

} // namespace velorin
