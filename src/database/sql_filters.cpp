/*
 * Turns filter items and sort types into SQL text. buildWhere hands each item to the rule for
 * songs, albums or artists and joins the conditions it gets back with AND, while the filter values
 * travel apart as bound arguments. The star scale depends on the server kind, which the overloads
 * without a serverType take from currentServerType; the provider behind it is the one piece of
 * shared state. The order functions return terms without the words ORDER BY, and
 * sortTypeToServerSort expresses the same sort types for requests to a server.
 */
#include "database/sql_filters.h"

#include "database/row_values.h"

#include <algorithm>

namespace velorin {

namespace {

// Built on first use and returned by reference, so the setter assigns to the very object the
// reader calls. No lock guards it: the provider has to be installed before other threads ask for
// the server kind.
std::function<QString()>& serverTypeProvider()
{
    static std::function<QString()> provider;
    return provider;
}

// Looks at the stored type, not at whether the value could be converted: the text "4", a bool and
// a double are all refused.
bool isIntegerValue(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// Example: 4 stars become 8.0 with multiplier 2 and stay 4.0 with multiplier 1.
QVariant starsArgument(const FilterItem& item, int multiplier)
{
    if (!isIntegerValue(item.value))
        throw RowTypeError(QStringLiteral("stars filter needs an integer, got %1").arg(QString::fromUtf8(item.value.typeName())));
    return double(item.value.toLongLong() * multiplier);
}


// Only a variant holding exactly a DecadeRange counts. For another value the callers drop the
// condition, where a wrong stars value throws instead.
std::optional<DecadeRange> decadeOf(const QVariant& value)
{
    if (value.metaType() != QMetaType::fromType<DecadeRange>())
        return std::nullopt;
    return value.value<DecadeRange>();
}

// One condition: its text and arguments; an absent result adds nothing.
using Condition = std::optional<std::pair<QString, QVariantList>>;

// An absent result means there is nothing to filter by, so the caller must leave out the word
// WHERE as well. Items the rule does not know are skipped without an error, which widens the
// result.
template <class Rule>
std::optional<SqlWhere> buildWhere(const QList<FilterItem>& filters, const QString& serverType, Rule rule)
{
    if (filters.isEmpty())
        return std::nullopt;
    // The exact comparison of doubles holds because ratingScale returns one of two literals, not a
    // computed value.
    const int multiplier = ratingScale(serverType) == 10.0 ? 2 : 1;
    SqlWhere where;
    for (qsizetype i = 0; i < filters.size(); ++i) {
        const Condition condition = rule(filters[i], multiplier);
        if (!condition)
            continue;
        where.text += condition->first;
        where.args += condition->second;
        // The separator is added before it is known whether a later item contributes. For albums,
        // serverId followed by fileType leaves "server_id = ? AND ", as albumCondition has no case
        // for fileType; the five characters are cut off after the loop.
        if (i != filters.size() - 1)
            where.text += QStringLiteral(" AND ");
    }
    if (where.text.isEmpty())
        return std::nullopt;
    if (where.text.endsWith(QStringLiteral(" AND ")))
        where.text.chop(5);
    return where;
}

Condition cond(const char* text, QVariantList args = {})
{
    return std::make_pair(QString::fromUtf8(text), std::move(args));
}

Condition keywordCondition(const QStringList& columns, const QVariant& value)
{
    SqlWhere match = keywordMatch(columns, value.toString().toLower());
    return std::make_pair(std::move(match.text), std::move(match.args));
}

// Id lists are stored as "/id1/id2/".
Condition idCondition(const QStringList& columns, const QVariant& value)
{
    // The slashes on both sides make this a match of whole ids: "12" is searched as "/12/", which
    // is found in "/7/12/" but not in "/112/".
    SqlWhere match = keywordMatch(columns, QLatin1Char('/') + value.toString() + QLatin1Char('/'));
    return std::make_pair(std::move(match.text), std::move(match.args));
}

// The alias "a" has to match the song table of joinedSongSelect, since local_song has an _id too
// and may be joined in. Types without a case here, such as albumType and serverType, add no
// condition.
Condition songCondition(const FilterItem& item, int multiplier)
{
    switch (item.type) {
    case FilterType::keyword:
        return keywordCondition({QStringLiteral("a.title"), QStringLiteral("a.album"), QStringLiteral("a.artist"),
                                    QStringLiteral("a.album_artist")},
            item.value);
    case FilterType::stars: return cond("a.rating = ?", {starsArgument(item, multiplier)});
    case FilterType::favorite: return cond("a.starred is not null");
    case FilterType::artist: return idCondition({QStringLiteral("a.artist_id"), QStringLiteral("a.album_artist_id")}, item.value);
    case FilterType::album: return cond("a.album_id = ?", {item.value.toString()});
    case FilterType::fileType: return cond("a.suffix = ?", {item.value.toString().toLower()});
    // The pattern wants a closing bracket at the very end and an opening one before it: "Song
    // (Live)" matches, "(Live) Song" does not.
    case FilterType::multipleVersions: return cond("a.title like ?", {QStringLiteral("%(%)")});
    case FilterType::decade: {
        const auto decade = decadeOf(item.value);
        if (!decade)
            return std::nullopt;
        // Both ends are included: DecadeRange::of(1990) binds 1990 and 1999.
        return cond("year >= ? AND year <= ?", {decade->firstYear, decade->lastYear});
    }
    // A song whose duration is NULL is left out, because a comparison with NULL is never true.
    case FilterType::maxDuration: return cond("a.duration <= ?", {item.value.toLongLong()});
    case FilterType::serverId: return cond("a.server_id = ?", {item.value.toString()});
    case FilterType::sectionId: return cond("a.section_id = ?", {item.value.toString()});
    default: return std::nullopt;
    }
}

// Columns carry no alias here, so the text suits a query on the album table by itself. Song-only
// types such as fileType and maxDuration are ignored.
Condition albumCondition(const FilterItem& item, int multiplier)
{
    switch (item.type) {
    case FilterType::keyword:
        return keywordCondition({QStringLiteral("title"), QStringLiteral("artist"), QStringLiteral("album_artist")}, item.value);
    case FilterType::stars: return cond("rating = ?", {starsArgument(item, multiplier)});
    case FilterType::favorite: return cond("starred is not null");
    case FilterType::artist: return idCondition({QStringLiteral("artist_id"), QStringLiteral("album_artist_id")}, item.value);
    case FilterType::albumType: {
        // A plain integer with the number of an AlbumType is not accepted; the item then adds
        // nothing.
        if (item.value.metaType() != QMetaType::fromType<AlbumType>())
            return std::nullopt;
        switch (item.value.value<AlbumType>()) {
        case AlbumType::track: return cond("song_count = 1");
        // The brackets around the OR are needed because buildWhere joins conditions with AND,
        // which binds tighter. The two patterns cover ASCII and full-width parentheses, and LIKE
        // ignores ASCII case, so "(Live)" matches too.
        case AlbumType::live: return cond("(title like ? OR title like ?)", {QStringLiteral("%(live)%"), QStringLiteral("%（live）%")});
        case AlbumType::compilation: return cond("song_count >= 100");
        }
        return std::nullopt;
    }
    case FilterType::decade: {
        const auto decade = decadeOf(item.value);
        if (!decade)
            return std::nullopt;
        return cond("year >= ? AND year <= ?", {decade->firstYear, decade->lastYear});
    }
    case FilterType::serverId: return cond("server_id = ?", {item.value.toString()});
    case FilterType::serverType: return cond("server_type = ?", {item.value.toString()});
    case FilterType::sectionId: return cond("section_id = ?", {item.value.toString()});
    default: return std::nullopt;
    }
}

// Knows five filter types; others, such as decade or artist, leave the artist list unfiltered.
Condition artistCondition(const FilterItem& item, int multiplier)
{
    switch (item.type) {
    case FilterType::keyword: return keywordCondition({QStringLiteral("name")}, item.value);
    case FilterType::stars: return cond("rating = ?", {starsArgument(item, multiplier)});
    case FilterType::favorite: return cond("starred is not null");
    case FilterType::serverId: return cond("server_id = ?", {item.value.toString()});
    case FilterType::sectionId: return cond("section_id = ?", {item.value.toString()});
    default: return std::nullopt;
    }
}

// Compares types only, so withServerSection leaves a serverId item in place even when it names
// another server.
bool hasType(const QList<FilterItem>& filters, FilterType type)
{
    for (const FilterItem& f : filters)
        if (f.type == type)
            return true;
    return false;
}

} // namespace

SqlWhere keywordMatch(const QStringList& columns, const QString& keyword)
{
    // SQLite's lower() folds ASCII only, as LIKE does; a substring search needs neither, and
    // no escaping, so "50%" or an id "a_1" never matches "500" or "ab1".
    SqlWhere match;
    // One mark serves all the columns, so there is a single argument however many are searched.
    // The column names become part of the SQL and must come from code, not from input.
    match.text = QStringLiteral("contains_text(?, ") + columns.join(QStringLiteral(", ")) + QLatin1Char(')');
    match.args << keyword;
    return match;
}

// The SQL text is the same for two ids or two thousand, so the connection's cache holds one
// statement for it. An empty list binds "[]", which matches no row. The result does not follow the
// order of the ids.
SqlWhere rowIdMatch(const QList<qint64>& rowIds)
{
    QByteArray list = "[";
    for (qsizetype i = 0; i < rowIds.size(); ++i) {
        if (i)
            list += ',';
        list += QByteArray::number(rowIds[i]);
    }
    list += ']';
    return {QStringLiteral("a.rowid IN (SELECT value FROM json_each(?))"), {QString::fromLatin1(list)}};
}

QString jsonTextArray(const QStringList& texts)
{
    // Two brackets, then two quotes and a comma for each text. ["a","b"] takes 9 characters and
    // reserves 10; escapes can exceed the estimate, and the string then simply grows.
    qsizetype size = 2;
    for (const QString& text : texts)
        size += text.size() + 3;
    QString json;
    json.reserve(size);
    json += u'[';
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i)
            json += u',';
        json += u'"';
        const QString& text = texts[i];
        // These are the characters JSON does not allow bare inside a string: the quote, the
        // backslash and the control characters below 0x20.
        auto plain = [](QChar c) { return c != u'"' && c != u'\\' && c.unicode() >= 0x20; };
        // A text with nothing to escape is appended in one piece instead of character by
        // character.
        if (std::all_of(text.cbegin(), text.cend(), plain)) {
            json += text;
            json += u'"';
            continue;
        }
        for (const QChar c : text) {
            if (c == u'"' || c == u'\\') {
                json += u'\\';
                json += c;
            } else if (c.unicode() < 0x20) {
                json += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
            } else {
                json += c;
            }
        }
        json += u'"';
    }
    json += u']';
    return json;
}

// An empty function removes the provider, and currentServerType then answers its default.
void setCurrentServerTypeProvider(std::function<QString()> provider)
{
    serverTypeProvider() = std::move(provider);
}

QString currentServerType()
{
    // The provider is called on every request and nothing is remembered, so a change of server
    // shows in the next clause that is built.
    const auto& provider = serverTypeProvider();
    const QString type = provider ? provider() : QString();
    return type.isEmpty() ? QStringLiteral("subsonic") : type;
}

// The comparison is case-sensitive: "Plex" would get 5.0.
double ratingScale(const QString& serverType)
{
    if (serverType == QLatin1String("jellyfin") || serverType == QLatin1String("emby") || serverType == QLatin1String("plex"))
        return 10.0;
    return 5.0;
}

// Changes the caller's list and returns that same list. One that already holds a sectionId item
// only gets the serverId item, at its end.
QList<FilterItem>& withServerSection(QList<FilterItem>& filters, const QString& serverId, const QString& sectionId)
{
    if (!hasType(filters, FilterType::serverId))
        filters.append({FilterType::serverId, serverId});
    if (!hasType(filters, FilterType::sectionId))
        filters.append({FilterType::sectionId, sectionId});
    return filters;
}

// Works on a copy, and an absent list counts as empty. The result holds both types, and all three
// rules have a condition for each, so a clause built from it is never absent.
QList<FilterItem> withServerSection(std::optional<QList<FilterItem>> filters, const QString& serverId, const QString& sectionId)
{
    QList<FilterItem> list = filters.value_or(QList<FilterItem>());
    withServerSection(list, serverId, sectionId);
    return list;
}

std::optional<SqlWhere> songWhereClause(const QList<FilterItem>& filters, const QString& serverType)
{
    return buildWhere(filters, serverType, songCondition);
}

std::optional<SqlWhere> albumWhereClause(const QList<FilterItem>& filters, const QString& serverType)
{
    return buildWhere(filters, serverType, albumCondition);
}

std::optional<SqlWhere> artistWhereClause(const QList<FilterItem>& filters, const QString& serverType)
{
    return buildWhere(filters, serverType, artistCondition);
}

std::optional<SqlWhere> songWhereClause(const QList<FilterItem>& filters)
{
    return songWhereClause(filters, currentServerType());
}

std::optional<SqlWhere> albumWhereClause(const QList<FilterItem>& filters)
{
    return albumWhereClause(filters, currentServerType());
}

std::optional<SqlWhere> artistWhereClause(const QList<FilterItem>& filters)
{
    return artistWhereClause(filters, currentServerType());
}

// The switch names its cases without a default, so the compiler can warn when a SortType is added;
// the return after it catches values outside the enum.
QString songOrderBy(SortType sort)
{
    switch (sort) {
    case SortType::addTimeAsc: return QStringLiteral("create_time ASC");
    case SortType::addTimeDesc: return QStringLiteral("create_time DESC");
    case SortType::nameAsc: return QStringLiteral("title_alpha ASC");
    case SortType::nameDesc: return QStringLiteral("title_alpha DESC");
    case SortType::artistAsc: return QStringLiteral("artist_alpha ASC");
    case SortType::artistDesc: return QStringLiteral("artist_alpha DESC");
    case SortType::random: return QStringLiteral("random()");
    // Disc and track lead, and the album name decides only between equals: within one album this
    // is the running order. albumDesc is not its reverse.
    case SortType::albumAsc: return QStringLiteral("disc_number, track, album_alpha ASC");
    case SortType::albumDesc: return QStringLiteral("album_alpha DESC");
    case SortType::starTimeAsc: return QStringLiteral("starred ASC");
    case SortType::starTimeDesc: return QStringLiteral("starred DESC");
    case SortType::publishTimeAsc: return QStringLiteral("year ASC");
    case SortType::publishTimeDesc: return QStringLiteral("year DESC");
    case SortType::playTimeAsc: return QStringLiteral("last_play_time ASC");
    case SortType::playTimeDesc: return QStringLiteral("last_play_time DESC");
    case SortType::playCountAsc: return QStringLiteral("play_count ASC");
    case SortType::playCountDesc: return QStringLiteral("play_count DESC");
    case SortType::ratingDesc: return QStringLiteral("rating DESC");
    // Within a section the row key orders as the item id (the key is the section's prefix and
    // the item id), and the unique key's index holds that order.
    case SortType::idAsc: return QStringLiteral("item_id ASC");
    case SortType::idDesc: return QStringLiteral("item_id DESC");
    }
    return QStringLiteral("create_time DESC");
}

// Sorts without a case here, such as play count, star time and addTimeDesc, fall back to newest
// first. Ids sort by _id here, where songs use item_id.
QString albumOrderBy(SortType sort)
{
    switch (sort) {
    case SortType::addTimeAsc: return QStringLiteral("create_time ASC");
    case SortType::nameAsc: return QStringLiteral("title_alpha ASC");
    case SortType::nameDesc: return QStringLiteral("title_alpha DESC");
    case SortType::artistAsc: return QStringLiteral("artist_alpha ASC");
    case SortType::artistDesc: return QStringLiteral("artist_alpha DESC");
    case SortType::random: return QStringLiteral("random()");
    case SortType::publishTimeAsc: return QStringLiteral("year ASC");
    case SortType::publishTimeDesc: return QStringLiteral("year DESC");
    case SortType::ratingDesc: return QStringLiteral("rating DESC");
    case SortType::idAsc: return QStringLiteral("_id ASC");
    case SortType::idDesc: return QStringLiteral("_id DESC");
    default: return QStringLiteral("create_time DESC");
    }
}

// Random wins wherever it stands in the list, since terms before it would fix most of the order.
// An empty list gives an empty text, so the caller must then leave out ORDER BY.
QString songOrderBy(const QList<SortType>& sorts)
{
    if (sorts.contains(SortType::random))
        return songOrderBy(SortType::random);
    QStringList terms;
    for (SortType s : sorts)
        terms << songOrderBy(s);
    return terms.join(QStringLiteral(", "));
}

// An unsupported sort still adds its fallback term: playCountDesc with nameAsc gives "create_time
// DESC, title_alpha ASC", so the name only decides between equal times.
QString albumOrderBy(const QList<SortType>& sorts)
{
    QStringList terms;
    for (SortType s : sorts)
        terms << albumOrderBy(s);
    return terms.join(QStringLiteral(", "));
}

// The two directions of a sort share one name and differ in the flag. The fallback is newest
// first, as in songOrderBy.
ServerSortKey sortTypeToServerSort(SortType sort)
{
    switch (sort) {
    case SortType::addTimeAsc: return {"recentAdd", false};
    case SortType::addTimeDesc: return {"recentAdd", true};
    case SortType::nameAsc: return {"title", false};
    case SortType::nameDesc: return {"title", true};
    case SortType::artistAsc: return {"artist", false};
    case SortType::artistDesc: return {"artist", true};
    case SortType::random: return {"random", false};
    case SortType::albumAsc: return {"album", false};
    case SortType::albumDesc: return {"album", true};
    case SortType::starTimeAsc: return {"starTime", false};
    case SortType::starTimeDesc: return {"starTime", true};
    case SortType::publishTimeAsc: return {"productionYear", false};
    case SortType::publishTimeDesc: return {"productionYear", true};
    case SortType::playTimeAsc: return {"recentPlay", false};
    case SortType::playTimeDesc: return {"recentPlay", true};
    case SortType::playCountAsc: return {"oftenPlay", false};
    case SortType::playCountDesc: return {"oftenPlay", true};
    case SortType::ratingDesc: return {"rating", true};
    case SortType::idAsc: return {"id", false};
    case SortType::idDesc: return {"id", true};
    }
    return {"recentAdd", true};
}

} // namespace velorin
