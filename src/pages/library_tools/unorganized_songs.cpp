/*
 * Sorts the songs into groups by the depth of their path and returns those of every group smaller
 * than the largest. Groups hold positions in the input, so songs are copied only for the result.
 */
#include "pages/library_tools/unorganized_songs.h"

#include <QHash>

namespace velorin {

int pathDepth(const QString& path)
{
    // Starts at one because n separators make n + 1 pieces: "/music/a/b.mp3" has three and gives
    // 4.
    int depth = 1;
    for (const QChar c : path)
        if (c == u'/' || c == u'\\')
            ++depth;
    return depth;
}

QList<SongRow> findUnorganizedSongs(const QList<SongRow>& songs)
{
    if (songs.size() <= 9)
        return {};
    QHash<int, qsizetype> slotOfDepth;
    QList<QList<qsizetype>> members;   // song positions per depth, depths in order of first appearance
    for (qsizetype i = 0; i < songs.size(); ++i) {
        const std::optional<QString>& path = songs[i].path;
        if (!path || path->isEmpty())
            continue;
        const int depth = pathDepth(*path);
        auto found = slotOfDepth.constFind(depth);
        if (found == slotOfDepth.cend()) {
            found = slotOfDepth.insert(depth, members.size());
            members.emplaceBack();
        }
        members[*found].append(i);
    }
    if (members.size() < 2)
        return {};
    qsizetype largest = 0;
    for (const QList<qsizetype>& group : members)
        largest = std::max(largest, group.size());
    QList<SongRow> out;
    for (const QList<qsizetype>& group : members) {
        // Compares sizes, not groups, so ties drop out together: of 5, 5 and 2 songs only the 2
        // are returned.
        if (group.size() == largest)
            continue;
        for (qsizetype p : group)
            out.append(songs[p]);
    }
    return out;
}

} // namespace velorin
