#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace velorin {

// One listed song of an m3u file.
struct M3uEntry {
    QString title;                  // empty for an entry known by its path alone
    std::optional<QString> artist;
    std::optional<QString> path;

    bool operator==(const M3uEntry&) const = default;
};

// What one m3u / m3u8 file lists.
struct M3uPlaylist {
    std::optional<QString> name;    // the last "#PLAYLIST:" line
    QList<M3uEntry> entries;        // in file order
};

// Reads the bytes of an m3u / m3u8 file. Lines end in LF or CRLF, a BOM and blanks around a
// line are dropped, and a missing final newline is fine. Each "#EXTINF" line opens an entry
// whose path is the plain line after it; every other plain line (a file of bare paths, or bare
// paths among "#EXTINF" entries) is an entry of its own. A PLS body saved as .m3u is read by its
// FileN= / TitleN= lines. None when the bytes are not UTF-8.
std::optional<M3uPlaylist> readM3uText(const QByteArray& bytes);

} // namespace velorin
