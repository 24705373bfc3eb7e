/*
 * Lets the user drag playlists into a custom order. start() copies the model's rows, reorder()
 * moves rows inside that copy while dragging, and finishReorder() stores the result and then hands
 * it to the model. Until that last step the model keeps its old order. Model, storage and toast
 * are reached through the environment's functions, which can be replaced through the second
 * constructor.
 */
#include "pages/playlists_reorder/playlists_reorder_controller.h"

#include "app/models/playlists_model.h"
#include "app/shell/shell_context.h"
#include "base/task.h"
#include "components/texts/app_texts.h"
#include "components/toast/toasts.h"
#include "server/data/playlist_relations.h"

#include <QDebug>

namespace velorin {

PlaylistsReorderEnvironment PlaylistsReorderEnvironment::programDefaults()
{
    PlaylistsReorderEnvironment env;
    // Looked up when called, so building the environment does not touch the ShellContext yet.
    env.playlists = []() -> PlaylistsModel* { return &ShellContext::instance().models().playlists(); };
    env.saveOrder = [](QList<LocalPlaylistRow> rows) { return saveLocalPlaylistOrder(std::move(rows)); };
    env.showTip = [](const QString& text) { showPlainToast(text); };
    return env;
}

PlaylistsReorderController::PlaylistsReorderController(QObject* parent)
    : PlaylistsReorderController(PlaylistsReorderEnvironment::programDefaults(), parent)
{
}

PlaylistsReorderController::PlaylistsReorderController(PlaylistsReorderEnvironment environment, QObject* parent)
    : QObject(parent), m_env(std::move(environment))
{
}

QString PlaylistsReorderController::title()
{
    return AppTexts::chinese() ? QStringLiteral("自定义排序") : QStringLiteral("Custom Sorting");
}

QString PlaylistsReorderController::tipText()
{
    return AppTexts::chinese() ? QStringLiteral("此操作仅在本地生效") : QStringLiteral("This operation only takes effect locally");
}

QVariantList PlaylistsReorderController::entries() const
{
    QVariantList out;
    for (const SongListRow& row : m_playlists)
        out << QVariantMap{{QStringLiteral("key"), row.listKey}, {QStringLiteral("name"), row.name}};
    return out;
}

void PlaylistsReorderController::start()
{
    PlaylistsModel* model = m_env.playlists ? m_env.playlists() : nullptr;
    // Without a model the page starts empty; the signal is sent either way so that QML drops
    // earlier entries.
    m_playlists = model ? model->playlists() : QList<SongListRow>{};
    emit entriesChanged();
}

int PlaylistsReorderController::reorderIndexOf(const QString& key) const
{
    for (qsizetype i = 0; i < m_playlists.size(); ++i)
        if (m_playlists.at(i).listKey == key)
            return int(i);
    return -1;
}

bool PlaylistsReorderController::reorder(const QString& draggedKey, const QString& targetKey)
{
    const int from = reorderIndexOf(draggedKey);
    const int to = reorderIndexOf(targetKey);
    // Unknown keys and a row over itself change nothing and send no signal.
    if (from < 0 || to < 0 || from == to)
        return false;
    qInfo().noquote() << QStringLiteral("Reordering ") + draggedKey + QStringLiteral(" -> ") + targetKey;
    // move() takes the row out and inserts it at the target's old index: in A B C D, A over C
    // gives B C A D, and D over B gives A D B C.
    m_playlists.move(from, to);
    emit entriesChanged();
    return true;
}

void PlaylistsReorderController::finishReorder(const QString& draggedKey)
{
    // QML does not wait for the save; the task runs on by itself.
    spawn(finishPlaylistReorder(draggedKey), QStringLiteral("保存歌单排序"));
}

// The key is taken by value because the coroutine can outlive the caller's string.
QCoro::Task<> PlaylistsReorderController::finishPlaylistReorder(QString draggedKey)
{
    const int dragged = reorderIndexOf(draggedKey);
    const QString name = dragged >= 0 ? m_playlists.at(dragged).name : QString();
    qInfo().noquote() << QStringLiteral("Reordering finished for ") + name + QStringLiteral("}");
    QList<LocalPlaylistRow> order;
    for (qsizetype i = 0; i < m_playlists.size(); ++i)
        order << LocalPlaylistRow{m_playlists.at(i).listKey, qint64(i + 1)};
    // Rows are copied and the model is held by QPointer before the wait: a drag during the save
    // cannot alter this order, and a deleted model is skipped. If the save throws, the model is
    // left unchanged.
    const QList<SongListRow> playlists = m_playlists;
    QPointer<PlaylistsModel> model(m_env.playlists ? m_env.playlists() : nullptr);
    if (m_env.saveOrder)
        co_await m_env.saveOrder(order);
    if (model)
        model->setPlaylists(playlists);
}

void PlaylistsReorderController::showTip()
{
    if (m_env.showTip)
        m_env.showTip(tipText());
}

} // namespace velorin
