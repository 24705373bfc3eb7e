#pragma once

#include <QString>
#include <QStringList>

namespace velorin::test {

// Writes a database file as an older program version left it: the tables of `version`
// (1, 10, 17 or 19) and that user version. Rows are added by the caller.
void writeLegacyDatabase(const QString& path, int version);

// "name|type|notnull|default|pk" for every column of `table`, sorted by name.
QStringList columnSignature(const QString& path, const QString& table);
// The unique indexes of the file, "table:index(columns)", sorted.
QStringList uniqueIndexes(const QString& path);
QStringList tableNames(const QString& path);
int userVersion(const QString& path);
int rowCount(const QString& path, const QString& table);

} // namespace velorin::test
