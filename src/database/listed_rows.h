#pragma once

#include "database/sqlite_connection.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace velorin {

// The rows a synchronisation copies from one of the server's lists into `table` (album,
// artist; keyed by `_id`, scoped by server and section). A row already stored as it comes is
// left alone (its sync id is not a difference), so a re-sync writes only what changed, and the
// section's rows the server no longer lists can go at the end.
// begin reads a fingerprint of each row the section holds. save compares a page with them on
// the thread pool, not the database thread, so a list is read on while the database is busy
// with other work; the rows that changed gather and are written kRowsPerWrite at a time, in
// one transaction each. deleteNotListed writes what gathered and deletes the rows held at
// begin that no page listed, in one transaction. One list at a time, awaited one after the
// other.
class ListedRows {
public:
    ListedRows(QString table, QString sectionId, QString serverId);
    ~ListedRows();
    ListedRows(const ListedRows&) = delete;
    ListedRows& operator=(const ListedRows&) = delete;

    QCoro::Task<> begin();
    QCoro::Task<> save(QList<SqlRow> rows);
    // Writes the changed rows gathered so far (a walk cut off keeps the pages it read).
    QCoro::Task<> flush();
    // `spared`: item ids of rows that count as listed (items of the list that could not be read).
    QCoro::Task<int> deleteNotListed(QStringList spared = {});

    struct Held;
    // About one pass of two pages: a list that changed little is written at its end.
    static constexpr qsizetype kRowsPerWrite = 1000;

private:
    QString m_table;
    QString m_sectionId;
    QString m_serverId;
    // Used by one job at a time, on the database thread or the pool.
    std::shared_ptr<Held> m_held;
    // Changed rows not written yet.
    QList<SqlRow> m_pending;
};

} // namespace velorin
