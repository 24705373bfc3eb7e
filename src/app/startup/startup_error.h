#pragma once

#include "server/sync/library_sync_service.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <exception>

class QQmlEngine;
class QQuickWindow;

namespace velorin {

// The error line over the window's content (objectName "startupError"), for a start-up that
// could not finish or a database the program cannot keep its data in. A second call replaces
// the text of the first.
void showStartupError(QQmlEngine& engine, QQuickWindow& window, const QString& text);
// Lists, on the problem shown, the libraries still on this computer whose servers the settings
// no longer hold, each with a way to sign in to it again (nothing when there are none).
QCoro::Task<> offerRemainingLibraries(QPointer<QQuickWindow> window);

// "数据库无法写入：" and the reason when `error` comes from a database that refuses writes
// (read-only file, folder or connection); empty for any other failure.
QString databaseWriteErrorText(std::exception_ptr error);

// The library sync of the running window: a failure because the database cannot be written
// is shown over the window as an unopenable database is; any other failure is only logged
// (by the sync).
QCoro::Task<> syncLibraryShowingDatabaseErrors(LibrarySyncService& service, QQmlEngine& engine,
                                               QPointer<QQuickWindow> window);

} // namespace velorin
