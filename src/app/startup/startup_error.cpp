#include "app/startup/startup_error.h"

#include "base/logging.h"
#include "database/sqlite_connection.h"
#include "server/sync/library_sync.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <sqlite3.h>

namespace velorin {

namespace {

const QString kObjectName = QStringLiteral("startupError");

QQuickItem* existingErrorLine(QQuickWindow& window)
{
    for (QQuickItem* child : window.contentItem()->childItems())
        if (child->objectName() == kObjectName)
            return child;
    return nullptr;
}

bool refusesWrites(int code)
{
    switch (code & 0xff) {
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN: // a journal that cannot be made next to the file
        return true;
    default:
        return false;
    }
}

} // namespace

void showStartupError(QQmlEngine& engine, QQuickWindow& window, const QString& text)
{
    if (QQuickItem* shown = existingErrorLine(window)) {
        shown->setProperty("text", text);
        return;
    }
    QQmlComponent component(&engine);
    component.setData(QByteArrayLiteral("import QtQuick\nimport QtQuick.Controls\n"
                                        "Label { objectName: \"startupError\"; anchors.centerIn: parent;"
                                        " wrapMode: Text.Wrap; color: \"#c62828\"; font.pixelSize: 16 }"),
                      QUrl());
    auto* label = qobject_cast<QQuickItem*>(component.beginCreate(engine.rootContext()));
    if (!label) {
        logError(QStringLiteral("无法显示启动错误：") + component.errorString());
        return;
    }
    label->setParent(window.contentItem());
    label->setParentItem(window.contentItem());
    label->setProperty("text", text);
    component.completeCreate();
}

QString databaseWriteErrorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SqliteError& e) {
        if (refusesWrites(e.code()))
            return QStringLiteral("数据库无法写入：") + QString::fromUtf8(e.what());
    } catch (...) {
    }
    return {};
}

QCoro::Task<> syncLibraryShowingDatabaseErrors(LibrarySyncService& service, QQmlEngine& engine,
                                               QPointer<QQuickWindow> window)
{
    QPointer<QQmlEngine> guardedEngine(&engine);
    std::exception_ptr error;
    try {
        co_await syncLibrary(service);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error)
        co_return;
    const QString text = databaseWriteErrorText(error);
    if (text.isEmpty())
        std::rethrow_exception(error);
    logError(text);
    if (window && guardedEngine)
        showStartupError(*guardedEngine, *window, text);
}

} // namespace velorin
