#pragma once

#include "database/sqlite_connection.h"

namespace velorin {

// From the start with `key` as the statement's only parameter, one step: true when a row came.
// For a lookup by key repeated over many keys.
inline bool stepWithKey(SqliteStatement& statement, const QString& key)
{
    statement.reset();
    statement.clearBindings();
    statement.bindText(1, key);
    return statement.step();
}

} // namespace velorin
