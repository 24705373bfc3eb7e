/*
 * Gives the data operations their common ground: a snapshot of the server and section that rows
 * belong to, readable text for a caught exception, and the SQL for one list page. The page helper
 * builds a row statement and a count statement from the same condition, so the total matches what
 * the pages run through. Error text is masked at the moment it is logged.
 */
#include "server/data/data_support.h"

#include "base/secret_mask.h"
#include "database/row_values.h"
#include "model/enum_meta.h"
#include "server/errors/ms_error_info.h"
#include "server/http/http_error.h"

namespace velorin {

ServerScope scopeOf(const MusicService& server)
{
    ServerScope scope;
    scope.kind = server.kind();
    scope.serverType = enumName(scope.kind);
    scope.serverId = server.server().id();
    scope.sectionId = server.rowSectionKey();
    scope.directMode = server.server().directMode;
    return scope;
}

QString playlistKeyOf(const ServerScope& scope, const QString& playlistItemId)
{
    return rowKeyOf(scope.serverType, scope.serverId, scope.sectionId, playlistItemId);
}

QString describeError(std::exception_ptr error)
{
    if (!error)
        return QStringLiteral("unknown error");
    // An exception_ptr shows its type only when rethrown. The general handlers come last so that
    // the two server error types get to supply their own text.
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& e) {
        return e.toString();
    } catch (const MSException& e) {
        return e.message().isEmpty() ? e.info().toString() : e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void logDataError(const QString& operation, std::exception_ptr error)
{
    logError(operation + QStringLiteral(" error: ") + maskSecrets(describeError(error)));
}

QString limitClause(int page, int pageSize, QVariantList& args)
{
    if (pageSize < 1)
        return {};
    // Page 3 with size 20 gives LIMIT 20 OFFSET 40, and a page below 1 counts as page 1. The size
    // is widened to 64 bits before multiplying, so a high page number cannot overflow an int.
    args << pageSize << qint64(pageSize) * (qMax(page, 1) - 1);
    return QStringLiteral(" LIMIT ? OFFSET ?");
}

PageStatements pageStatements(const QString& select, const QString& from, const std::optional<SqlWhere>& where,
    const QString& order, int page, int pageSize)
{
    PageStatements statements;
    QString condition;
    if (where) {
        condition = QStringLiteral(" WHERE ") + where->text;
        statements.countArgs = where->args;
    }
    // Copied before the limit is added, because the count statement has no placeholders for it.
    // With two condition arguments and a page size of 20, the rows bind four values and the count
    // two.
    statements.rowArgs = statements.countArgs;
    statements.rows = select + condition;
    if (!order.isEmpty())
        statements.rows += QStringLiteral(" ORDER BY ") + order;
    statements.rows += limitClause(page, pageSize, statements.rowArgs);
    statements.count = QStringLiteral("SELECT count(*) FROM ") + from + condition;
    return statements;
}

void logPageRepeated(const QString& operation, int page)
{
    logWarning(QStringLiteral("%1: 服务器第 %2 页与上一页相同，停止分页请求").arg(operation).arg(page));
}

void logPageCapReached(const QString& operation)
{
    logWarning(QStringLiteral("%1: 已请求 %2 页，达到上限，停止分页请求").arg(operation).arg(kMaxServerPages));
}

} // namespace velorin
