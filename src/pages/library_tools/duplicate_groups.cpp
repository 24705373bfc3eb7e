#include "pages/library_tools/duplicate_groups.h"

#include <QHash>

#include <algorithm>

namespace velorin {
namespace {

QVariantMap songCover(const SongRow& song)
{
    return {{QStringLiteral("coverType"), QStringLiteral("song")},
            {QStringLiteral("itemId"), song.id},
            {QStringLiteral("coverArtId"), song.coverArtId.value_or(QString())},
            {QStringLiteral("title"), song.title},
            {QStringLiteral("album"), song.album},
            {QStringLiteral("artist"), song.artists.join(u'/')},
            {QStringLiteral("serverId"), song.serverId}};
}

} // namespace

QString titleWithoutBrackets(const QString& title)
{
    // the pattern [(（].*?[)）] applied by hand: each opening bracket up to the nearest closing
    // one goes; an opening bracket with no closing one after it stays, and so does the rest
    auto opens = [](QChar c) { return c == u'(' || c == u'（'; };
    auto closes = [](QChar c) { return c == u')' || c == u'）'; };
    QString out;
    qsizetype from = 0;
    for (qsizetype i = 0; i < title.size(); ++i) {
        if (!opens(title[i]))
            continue;
        qsizetype end = i + 1;
        while (end < title.size() && !closes(title[end]))
            ++end;
        if (end == title.size())
            break;
        out += QStringView(title).mid(from, i - from);
        from = end + 1;
        i = end;
    }
    if (from == 0)
        return title;
    out += QStringView(title).mid(from);
    return out;
}

QString duplicateTitleKey(const QString& title)
{
    const QString stripped = titleWithoutBrackets(title);
    QString key;
    key.reserve(stripped.size());
    for (const QChar c : stripped)
        if (!c.isSpace())
            key.append(c);
    return key.toLower();
}

namespace {

// The grouping itself; `take` moves the grouped songs out of `songs` (a list of its own) or copies them.
QList<DuplicateGroup> groupByTitle(QList<SongRow>& songs, bool take)
{
    QHash<QString, qsizetype> slotOfKey;
    QList<QList<qsizetype>> members;   // song positions per key, keys in order of first use
    slotOfKey.reserve(songs.size());
    for (qsizetype i = 0; i < songs.size(); ++i) {
        const QString key = duplicateTitleKey(std::as_const(songs)[i].title);
        auto found = slotOfKey.constFind(key);
        if (found == slotOfKey.cend()) {
            found = slotOfKey.insert(key, members.size());
            members.emplaceBack();
        }
        members[*found].append(i);
    }
    QList<DuplicateGroup> groups;
    for (const QList<qsizetype>& positions : members) {
        if (positions.size() < 2)
            continue;
        DuplicateGroup group;
        const SongRow& first = std::as_const(songs)[positions.first()];
        group.title = titleWithoutBrackets(first.title).trimmed();
        group.cover = songCover(first);
        group.songs.reserve(positions.size());
        for (qsizetype p : positions) {
            if (take)
                group.songs.append(std::move(songs[p]));
            else
                group.songs.append(std::as_const(songs)[p]);
        }
        groups.append(std::move(group));
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const DuplicateGroup& a, const DuplicateGroup& b) { return a.songs.size() > b.songs.size(); });
    return groups;
}

} // namespace

QList<DuplicateGroup> groupSongsByNormalizedTitle(const QList<SongRow>& songs)
{
    QList<SongRow> shared = songs;
    return groupByTitle(shared, false);
}

QList<DuplicateGroup> groupSongsByNormalizedTitle(QList<SongRow>&& songs)
{
    QList<SongRow> own = std::move(songs);
    return groupByTitle(own, true);
}

int duplicateBadgeCount(qsizetype songCount)
{
    return int(std::min<qsizetype>(songCount, 9));
}

} // namespace velorin
