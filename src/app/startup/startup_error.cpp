/*
 * Keeps at most one problem view over the window's content and finds it again by object name
 * instead of holding a pointer. showStartupError creates that view or refills the one there, and
 * offerRemainingLibraries only adds to a view already shown. syncLibraryShowingDatabaseErrors runs
 * a sync and turns a refused write into such a view through databaseWriteErrorText; other failures
 * go on to its caller.
 */
#include "app/startup/startup_error.h"

#include "app/startup/startup_problem.h"
#include "model/app_localizations.h"

#include "base/logging.h"
#include "database/sqlite_connection.h"
#include "model/count_texts.h"
#include "server/config/music_service_config.h"
#include "server/data/remaining_mirrors.h"
#include "server/music_service_manager.h"
#include "server/sync/library_sync.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <sqlite3.h>

namespace velorin {

namespace {

// No property set here gives the view this name, so its QML has to carry it, or a second error
// would stack a second view.
const QString kObjectName = QStringLiteral("startupError");

// Looks only at direct children of the content item, which is where showStartupError puts the
// view.
QQuickItem* existingErrorLine(QQuickWindow& window)
{
    for (QQuickItem* child : window.contentItem()->childItems())
        if (child->objectName() == kObjectName)
            return child;
    return nullptr;
}

bool refusesWrites(int code)
{
    // SQLite's extended codes keep the primary code in the low byte: 1032
    // (SQLITE_READONLY_DBMOVED) & 0xff is 8, SQLITE_READONLY.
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
    const StartupProblemText words = startupProblemText(text, appLocalizations());
    const auto fill = [&](QQuickItem* view) {
        view->setProperty("title", words.title);
        view->setProperty("advice", words.advice);
        view->setProperty("text", text);
        view->setProperty("closable", words.closable);
        view->setProperty("closeText", appLocalizations().pick(QStringLiteral("Close"), QStringLiteral("关闭")));
        view->setVisible(true);
    };
    if (QQuickItem* shown = existingErrorLine(window)) {
        fill(shown);
        return;
    }
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Velorin/components/startup/StartupErrorView.qml")));
    // Creation is split so that the view has its parent and texts before its bindings are first
    // evaluated in completeCreate.
    auto* view = qobject_cast<QQuickItem*>(component.beginCreate(engine.rootContext()));
    if (!view) {
        logError(QStringLiteral("无法显示启动错误：") + component.errorString());
        return;
    }
    // The QObject parent deletes the view with the content item; the item parent gets it drawn and
    // lets existingErrorLine find it.
    view->setParent(window.contentItem());
    view->setParentItem(window.contentItem());
    fill(view);
    component.completeCreate();
}

QCoro::Task<> offerRemainingLibraries(QPointer<QQuickWindow> window)
{
    QSet<QString> configured;
    if (const MusicServiceConfig* config = musicServiceManager().configuration())
        for (const auto& server : config->servers())
            configured.insert(server->id());
    const QList<RemainingMirror> mirrors = co_await remainingMirrors(configured);
    // Looked up after the await, because the window or the view may have gone meanwhile.
    QQuickItem* view = window ? existingErrorLine(*window) : nullptr;
    if (!view || mirrors.isEmpty())
        co_return;
    const AppLocalizations& t = appLocalizations();
    QVariantList libraries;
    for (const RemainingMirror& mirror : mirrors) {
        const QString songs = songCountText(mirror.songs);
        libraries << QVariantMap{{QStringLiteral("text"), serverKindDisplayName(mirror.kind) + QStringLiteral(" · ") + songs},
                                 {QStringLiteral("serverId"), mirror.serverId},
                                 {QStringLiteral("kind"), enumIndex(mirror.kind)}};
    }
    view->setProperty("librariesTitle", t.pick(QStringLiteral("Libraries still on this computer"),
                                               QStringLiteral("仍保存在本机的音乐库")));
    view->setProperty("signInText", t.pick(QStringLiteral("Sign In Again"), QStringLiteral("重新登录")));
    view->setProperty("libraries", libraries);
}

// `error` must not be null, since rethrowing a null pointer is undefined. The prefix on the result
// is what startupProblemText later matches.
QString databaseWriteErrorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SqliteError& e) {
        if (refusesWrites(e.code()))
            return kDatabaseNotWritable + QString::fromUtf8(e.what());
    } catch (...) {
    }
    return {};
}

QCoro::Task<> syncLibraryShowingDatabaseErrors(LibrarySyncService& service, QQmlEngine& engine,
                                               QPointer<QQuickWindow> window)
{
    // The reference cannot tell whether the engine outlived the sync; this pointer can.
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
    // Not a refused write: the caller gets the original exception.
    if (text.isEmpty())
        std::rethrow_exception(error);
    logError(text);
    if (window && guardedEngine)
        showStartupError(*guardedEngine, *window, text);
}

} // namespace velorin
