#pragma once

#include "database/sqlite_connection.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace velorin {

// The rows a synchronisation copies from one of the server's lists into `table` (album,
// artist; keyed by `_id`, scoped by server and section). A row already stored as it comes is
// left alone (its sync id is not a difference), so a re-sync writes only what changed; every
// row the server listed is noted on the database's connection (a temporary table), so the
// section's rows it no longer lists can go at the end.
// forgetListedRows starts a new list; saveListedRows writes and notes one page in one
// transaction; deleteRowsNotListed deletes the section's rows not noted, then forgets the list.
QCoro::Task<> forgetListedRows(QString table);
QCoro::Task<> saveListedRows(QString table, QList<SqlRow> rows);
QCoro::Task<int> deleteRowsNotListed(QString table, QString sectionId, QString serverId);

} // namespace velorin
