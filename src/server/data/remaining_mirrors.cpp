/*
 * Counts the stored songs per server id and type in one grouped query, then keeps the groups a
 * configured server does not already cover, in the query's largest-first order.
 */
#include "server/data/remaining_mirrors.h"

#include "database/database.h"
#include "database/schema.h"

namespace velorin {

QCoro::Task<QList<RemainingMirror>> remainingMirrors(QSet<QString> configured)
{
    QList<RemainingMirror> found;
    const auto db = appDatabase();
    if (!db)
        co_return found;
    const SqlRows rows = co_await db->rawQuery(QStringLiteral(
        "SELECT server_id, server_type, count(*) AS songs FROM song GROUP BY server_id, server_type "
        "ORDER BY songs DESC, server_id"));
    for (const SqlRow& row : rows) {
        const QString id = row.value(QStringLiteral("server_id")).toString();
        // Stays empty when the stored name matches no enum value; the check below drops such a row
        // before the kind is dereferenced.
        const auto kind = enumFromName<MusicServerType>(row.value(QStringLiteral("server_type")).toString());
        if (id.isEmpty() || !kind || configured.contains(id))
            continue;
        found.append({id, *kind, row.value(QStringLiteral("songs")).toLongLong()});
    }
    co_return found;
}

} // namespace velorin
