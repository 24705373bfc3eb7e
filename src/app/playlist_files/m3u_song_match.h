#pragma once

#include "app/playlist_files/m3u_playlist.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace velorin {

class SqliteConnection;

// The stored songs of one server section as m3u entries are matched against them: read once,
// so that a list of any length is matched in one pass.
class M3uSongIndex {
public:
    // The section's songs, in the order of the section's unique index.
    static M3uSongIndex read(SqliteConnection& db, const QString& serverId, const QString& sectionId);

    // The item ids of the songs an entry names, in that order: by exact path, or by exact title
    // (and, with an artist, an artist text that is one whole name or a run of neighbouring names
    // of the stored "/a/b/" form, letters A-Z in either case). An absent or empty path or title
    // never matches.
    QStringList find(const M3uEntry& entry) const;

    qsizetype size() const { return m_songs.size(); }

private:
    struct StoredSong {
        QString itemId;
        QString foldedArtist;   // the stored "/a/b/" text with A-Z folded to a-z
    };
    QList<StoredSong> m_songs;
    QHash<QString, QList<int>> m_byPath;
    QHash<QString, QList<int>> m_byTitle;
};

// Matches every entry in one pass beside the UI loop: for each entry the item id of its first
// song, or none. `progress` (done, all) is called on the caller's thread now and then while it runs.
QCoro::Task<QList<std::optional<QString>>> matchM3uEntries(QString serverId, QString sectionId, QList<M3uEntry> entries,
                                                           std::function<void(qsizetype, qsizetype)> progress = {});

// The index of a section, read beside the UI loop.
QCoro::Task<M3uSongIndex> readM3uSongIndex(QString serverId, QString sectionId);

} // namespace velorin
