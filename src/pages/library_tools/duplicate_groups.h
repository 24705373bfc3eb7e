#pragma once

#include "database/song_row.h"

#include <QList>
#include <QString>
#include <QVariantMap>

namespace velorin {

// Songs of one artist whose titles match once brackets, white space and case are ignored.
struct DuplicateGroup {
    QString title;          // the first song's title without its bracketed parts, trimmed
    QVariantMap cover;      // the CoverImage properties of the first song
    QList<SongRow> songs;   // in the order they were read (best rated first)
};

// The title without its "(…)" / "（…）" parts (the two kinds may mix); square brackets stay.
QString titleWithoutBrackets(const QString& title);
// The grouping key: brackets removed, then every white-space character, then lower case.
QString duplicateTitleKey(const QString& title);
// Groups of two or more songs, largest first; groups of one size keep the order of their key.
QList<DuplicateGroup> groupSongsByNormalizedTitle(const QList<SongRow>& songs);
// The same, moving the grouped songs out of `songs`.
QList<DuplicateGroup> groupSongsByNormalizedTitle(QList<SongRow>&& songs);
// The number the group's badge shows: at most 9.
int duplicateBadgeCount(qsizetype songCount);

} // namespace velorin
