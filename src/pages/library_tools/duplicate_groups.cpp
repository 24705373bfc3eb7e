#include "pages/library_tools/duplicate_groups.h"

#include <QHash>

#include <algorithm>

namespace velorin {
namespace {

template <class Song>
DuplicateCover songCover(const Song& song)
{
    return {song.id, song.coverArtId.value_or(QString()), song.title, song.album, song.artists.join(u'/'), song.serverId};
}

} // namespace

QVariantMap DuplicateCover::toMap() const
{
    return {{QStringLiteral("coverType"), QStringLiteral("song")},
            {QStringLiteral("itemId"), itemId},
            {QStringLiteral("coverArtId"), coverArtId},
            {QStringLiteral("title"), title},
            {QStringLiteral("album"), album},
            {QStringLiteral("artist"), artist},
            {QStringLiteral("serverId"), serverId}};
}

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
    // lowered in place: the key is its own string
    return std::move(key).toLower();
}

namespace {

// The grouping itself. Each song keeps only its slot (its key's place in order of first use):
// a group's ids are gathered once the groups of two or more are known.
template <class Song>
QList<DuplicateGroup> groupByTitle(const QList<Song>& songs)
{
    QHash<QString, qsizetype> slotOfKey;   // slot + 1: a new key finds 0
    slotOfKey.reserve(songs.size());
    QList<qsizetype> slotOfSong;
    slotOfSong.reserve(songs.size());
    QList<qsizetype> firstOfSlot, sizeOfSlot;
    for (qsizetype i = 0; i < songs.size(); ++i) {
        qsizetype& slot = slotOfKey[duplicateTitleKey(songs[i].title)];
        if (slot == 0) {
            firstOfSlot.append(i);
            sizeOfSlot.append(0);
            slot = firstOfSlot.size();
        }
        slotOfSong.append(slot - 1);
        ++sizeOfSlot[slot - 1];
    }
    QList<DuplicateGroup> groups;
    QList<qsizetype> groupOfSlot(firstOfSlot.size(), -1);
    for (qsizetype slot = 0; slot < firstOfSlot.size(); ++slot) {
        if (sizeOfSlot[slot] < 2)
            continue;
        const Song& first = songs[firstOfSlot[slot]];
        DuplicateGroup& group = groups.emplaceBack();
        group.title = titleWithoutBrackets(first.title).trimmed();
        group.cover = songCover(first);
        group.songIds.reserve(sizeOfSlot[slot]);
        groupOfSlot[slot] = groups.size() - 1;
    }
    for (qsizetype i = 0; i < songs.size(); ++i)
        if (const qsizetype group = groupOfSlot[slotOfSong[i]]; group >= 0)
            groups[group].songIds.append(songs[i].id);
    std::stable_sort(groups.begin(), groups.end(),
                     [](const DuplicateGroup& a, const DuplicateGroup& b) { return a.songIds.size() > b.songIds.size(); });
    return groups;
}

} // namespace

QList<DuplicateGroup> groupSongsByNormalizedTitle(const QList<SongRow>& songs)
{
    return groupByTitle(songs);
}

QList<DuplicateGroup> groupSongsByNormalizedTitle(const QList<SongOutline>& songs)
{
    return groupByTitle(songs);
}

int duplicateBadgeCount(qsizetype songCount)
{
    return int(std::min<qsizetype>(songCount, 9));
}

} // namespace velorin
