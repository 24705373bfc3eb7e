#pragma once

#include "database/sqlite_connection.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>

namespace velorin {

// The rows a synchronisation copies from one of the server's lists into `table` (album,
// artist; keyed by `_id`, scoped by server and section). A row already stored as it comes is
// left alone (its sync id is not a difference), so a re-sync writes only what changed, and the
// section's rows the server no longer lists can go at the end.
// begin reads a fingerprint of each row the section holds, so a page whose rows are all as
// stored costs no statement; save writes one page in one transaction; deleteNotListed deletes
// the rows held at begin that no page listed. One list at a time, awaited one after the other.
class ListedRows {
public:
    ListedRows(QString table, QString sectionId, QString serverId);
    ~ListedRows();
    ListedRows(const ListedRows&) = delete;
    ListedRows& operator=(const ListedRows&) = delete;

    QCoro::Task<> begin();
    QCoro::Task<> save(QList<SqlRow> rows);
    QCoro::Task<int> deleteNotListed();

    struct Held;

private:
    QString m_table;
    QString m_sectionId;
    QString m_serverId;
    // Used by one job at a time, on the database thread.
    std::shared_ptr<Held> m_held;
};

} // namespace velorin
