#pragma once

#include "model/enums.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace velorin {

// The first and last year of a decade.
struct DecadeRange {
    int firstYear = 0;
    int lastYear = 0;
    static DecadeRange of(int firstYear) { return {firstYear, firstYear + 9}; }
    bool operator==(const DecadeRange&) const = default;
};

// One filter of a list query; the value's kind depends on the type (DecadeRange, AlbumType, text, integer).
struct FilterItem {
    FilterType type;
    QVariant value;
};

// A WHERE text without the word WHERE, and its arguments in the order of the "?" marks.
struct SqlWhere {
    QString text;
    QVariantList args;
};

// The columns holding `keyword` anywhere, ASCII case ignored, through contains_text (one call a
// row). Every character of the keyword is literal: "%" and "_" are no wildcards here.
SqlWhere keywordMatch(const QStringList& columns, const QString& keyword);
// The rows of alias "a" among `rowIds`, bound as one JSON array (however many there are).
SqlWhere rowIdMatch(const QList<qint64>& rowIds);
// `texts` as one JSON array of strings, to bind for json_each: a list of any length read by one
// statement, in its order.
QString jsonTextArray(const QStringList& texts);

// The current server's kind comes from the server layer, which installs the provider;
// without one (or without a current server) it is "subsonic".
void setCurrentServerTypeProvider(std::function<QString()> provider);
QString currentServerType();
// 10.0 for jellyfin, emby and plex; 5.0 for the other kinds.
double ratingScale(const QString& serverType);

// Appends a serverId item, then a sectionId item, each unless one is there already.
QList<FilterItem>& withServerSection(QList<FilterItem>& filters, const QString& serverId, const QString& sectionId);
QList<FilterItem> withServerSection(std::optional<QList<FilterItem>> filters, const QString& serverId, const QString& sectionId);

// Conditions on song (alias "a"), album and artist; absent when no item adds a condition.
// A stars item without an integer value throws RowTypeError.
std::optional<SqlWhere> songWhereClause(const QList<FilterItem>& filters);
std::optional<SqlWhere> albumWhereClause(const QList<FilterItem>& filters);
std::optional<SqlWhere> artistWhereClause(const QList<FilterItem>& filters);
// The same for an explicit server kind (the rating scale depends on it).
std::optional<SqlWhere> songWhereClause(const QList<FilterItem>& filters, const QString& serverType);
std::optional<SqlWhere> albumWhereClause(const QList<FilterItem>& filters, const QString& serverType);
std::optional<SqlWhere> artistWhereClause(const QList<FilterItem>& filters, const QString& serverType);

QString songOrderBy(SortType sort);
QString albumOrderBy(SortType sort);
// "random()" alone when the list holds random, otherwise the terms joined with ", ".
QString songOrderBy(const QList<SortType>& sorts);
// Every term in list order, random included where it stands.
QString albumOrderBy(const QList<SortType>& sorts);

// The server-side sort a SortType asks for: `sort` is the name of the server layer's Sort
// value ("recentAdd", "title", …), which wraps it into its SortOption.
struct ServerSortKey {
    QString sort;
    bool descending = false;
    bool operator==(const ServerSortKey&) const = default;
};
ServerSortKey sortTypeToServerSort(SortType sort);

} // namespace velorin
