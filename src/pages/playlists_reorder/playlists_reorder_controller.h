#pragma once

#include "database/playlist_rows.h"
#include "database/song_list_row.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace velorin {

class PlaylistsModel;

// What the reorder page reads and calls around it; the defaults are the program's own.
struct PlaylistsReorderEnvironment {
    std::function<PlaylistsModel*()> playlists;
    // One batch of the sidebar positions.
    std::function<QCoro::Task<>(QList<LocalPlaylistRow>)> saveOrder;
    std::function<void(const QString&)> showTip;

    static PlaylistsReorderEnvironment programDefaults();
};

// The custom order of the sidebar's playlists. Rows move while dragged; the order is stored
// (positions from 1, one batch, this device only) when a drag ends, and the sidebar follows.
class PlaylistsReorderController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // { key, name } in page order.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString tipText READ tipText CONSTANT)
public:
    explicit PlaylistsReorderController(QObject* parent = nullptr);
    PlaylistsReorderController(PlaylistsReorderEnvironment environment, QObject* parent = nullptr);

    QVariantList entries() const;
    const QList<SongListRow>& playlists() const { return m_playlists; }
    static QString title();
    static QString tipText();

    // The entries from the playlists model, in its order.
    Q_INVOKABLE void start();
    // Position of a key, -1 when none has it.
    Q_INVOKABLE int reorderIndexOf(const QString& key) const;
    // The dragged row passes over the row of `targetKey`: it takes that row's place.
    Q_INVOKABLE bool reorder(const QString& draggedKey, const QString& targetKey);
    // The drag ended: every playlist gets its position + 1, stored in one batch.
    Q_INVOKABLE void finishReorder(const QString& draggedKey);
    QCoro::Task<> finishPlaylistReorder(QString draggedKey);
    Q_INVOKABLE void showTip();

signals:
    void entriesChanged();

private:
    PlaylistsReorderEnvironment m_env;
    QList<SongListRow> m_playlists;
};

} // namespace velorin
