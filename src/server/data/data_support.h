#pragma once

#include "base/logging.h"
#include "database/sql_filters.h"
#include "model/paged_result.h"
#include "server/music_service.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantList>

#include <exception>
#include <optional>

namespace velorin {

// Who the rows of a data operation belong to, read once from the client at the start, so the
// database branch never touches the client again.
struct ServerScope {
    MusicServerType kind = MusicServerType::subsonic;
    QString serverType;   // the kind's value name
    QString serverId;
    QString sectionId;    // the client's selected section key
    bool directMode = false;
};
ServerScope scopeOf(const MusicService& server);

// The key of a playlist's row and of its relation rows on this server and section.
QString playlistKeyOf(const ServerScope& scope, const QString& playlistItemId);

// The text an operation's failure is logged with, secrets masked.
QString describeError(std::exception_ptr error);
// "<operation> error: <text>" at error level.
void logDataError(const QString& operation, std::exception_ptr error);

// " LIMIT ? OFFSET ?" with its two arguments appended for a page size of 1 or more; nothing
// for a smaller page size, which reads every row.
QString limitClause(int page, int pageSize, QVariantList& args);
// The two statements of one list page: its rows (condition, order, limit) and the count of
// every row under the same condition.
struct PageStatements {
    QString rows;
    QVariantList rowArgs;
    QString count;
    QVariantList countArgs;
};
// `select` is the statement up to its FROM clause, `from` what the count counts ("song a").
PageStatements pageStatements(const QString& select, const QString& from, const std::optional<SqlWhere>& where,
    const QString& order, int page, int pageSize);

// Server paging of the loops that fetch everything.
inline constexpr int kAllPagesPageSize = 500;
// A server that ignores offsets must not keep a loop going: this many pages at most.
inline constexpr int kMaxServerPages = 2000;

void logPageRepeated(const QString& operation, int page);
void logPageCapReached(const QString& operation);

// Asks pages 1, 2, 3, … until the paging rule ends the loop, handing each non-empty page to
// `onPage`. It also stops, with a warning, when a page starts with the previous page's first
// item or after kMaxServerPages pages. A page whose items could none be read is no end of the
// list. Answers the items of the pages left out as unreadable.
// fetch: int page -> QCoro::Task<PagedResult<T>>; onPage: PagedResult<T>& -> QCoro::Task<>;
// idOf: const T& -> QString.
template <class T, class Fetch, class OnPage, class IdOf>
QCoro::Task<UnreadableItems> forEachServerPage(QString operation, Fetch fetch, OnPage onPage, IdOf idOf)
{
    std::optional<QString> previousFirst;
    UnreadableItems unreadable;
    for (int page = 1;; ++page) {
        PagedResult<T> reply = co_await fetch(page);
        unreadable.add(reply);
        if (reply.items.isEmpty() && reply.unreadable == 0)
            co_return unreadable;
        if (!reply.items.isEmpty()) {
            const QString first = idOf(reply.items.first());
            if (previousFirst && *previousFirst == first) {
                logPageRepeated(operation, page);
                co_return unreadable;
            }
            previousFirst = first;
            co_await onPage(reply);
        }
        if (isLastPage(reply))
            co_return unreadable;
        if (page >= kMaxServerPages) {
            logPageCapReached(operation);
            co_return unreadable;
        }
    }
}

// The result of a loop over all pages: only the items mean something.
template <class T>
PagedResult<T> allPagesResult(QList<T> items)
{
    PagedResult<T> result;
    result.items = std::move(items);
    result.total = 0;
    result.page = 1;
    result.pageSize = 0;
    return result;
}

} // namespace velorin
